// The helper over a fake engine: answers pass through, failures become the
// members' failure values, and an engine without the interface answers them
// all.
#include "framework/engines/hn_dictionary_information_helper.h"

#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/variant_to_wstring_vector.h"

namespace pellam::framework {
namespace {

// Two switches steer the answers. A failing value in fail makes each call return that HRESULT,
// while code lets the call succeed and reports the engine's own refusal in the error argument. The
// member last keeps the names received, so a test can check what the helper passed on.
class FakeInformation final
    : public ComObject<FakeInformation, DispatchImpl<IHNDictionaryInformation>> {
 public:
  HRESULT fail = S_OK;
  int code = 0;
  std::u16string last;

  // Puts both arguments into the answer: error 4 with "Japanese" gives "Japanese:4". The character
  // is computed from '0', so only errors 0 to 9 come out as digits.
  HRESULT GetErrorMessage(int error, BSTR language, BSTR* message) override {
    if (FAILED(fail)) return fail;
    *message =
        AllocBstr(std::u16string(BstrView(language)) + u":" + static_cast<char16_t>(u'0' + error));
    return S_OK;
  }
  HRESULT GetAvailableDictionaries(LONG kind, VARIANT* list, int* error) override {
    if (FAILED(fail)) return fail;
    *error = code;
    // Only kind 2 fills the list; for other kinds the caller's variant is left as it was. The list
    // is filled whatever code holds, so a refusal can arrive together with names.
    if (kind == 2) WStringVectorToBstrArray({u"file:///a.zduej", u"file:///b.zduej"}, list);
    return S_OK;
  }
  HRESULT CreateDictionary(LONG, BSTR name, int* error) override { return Answer(name, error); }
  HRESULT DeleteDictionary(LONG, BSTR name, int* error) override { return Answer(name, error); }
  // The interface takes the new name first. Storing old, then ">", then new makes exchanged
  // arguments visible in the test.
  HRESULT RenameDictionary(LONG, BSTR new_name, BSTR old_name, int* error) override {
    last = std::u16string(BstrView(old_name)) + u">" + std::u16string(BstrView(new_name));
    if (FAILED(fail)) return fail;
    *error = code;
    return S_OK;
  }
  HRESULT GetDictionaryFilePath(LONG, BSTR name, BSTR* path) override {
    if (FAILED(fail)) return fail;
    *path = AllocBstr(u"/data/" + std::u16string(BstrView(name)));
    return S_OK;
  }
  HRESULT GetDictionaryMangledName(LONG, BSTR name, BSTR* reference) override {
    if (FAILED(fail)) return fail;
    *reference = AllocBstr(u"file:///" + std::u16string(BstrView(name)));
    return S_OK;
  }
  HRESULT LimitNewFileName(LONG, int* limit) override {
    if (FAILED(fail)) return fail;
    *limit = 40;
    return S_OK;
  }
  HRESULT IsValidNewFileName(LONG, BSTR name, int* error) override { return Answer(name, error); }

 private:
  // Shared by create, delete and the name check, which differ only in the helper call that reaches
  // them. The name is recorded before the failure check, so failed calls leave it too.
  HRESULT Answer(BSTR name, int* error) {
    last = std::u16string(BstrView(name));
    if (FAILED(fail)) return fail;
    *error = code;
    return S_OK;
  }
};

// A working object that answers a different interface, so the helper finds no
// IHNDictionaryInformation on it.
class NoInformation final : public ComObject<NoInformation, DispatchImpl<IFeaturesSupported>> {
 public:
  HRESULT FeatureSupported(BSTR, LONG* supported) override {
    *supported = 0;
    return S_OK;
  }
};

TEST(HNDictionaryInformationHelperTest, AnswersPassThrough) {
  auto engine = MakeComObject<FakeInformation>();
  const HNDictionaryInformationHelper helper(engine.Get());
  ASSERT_TRUE(helper.available());
  EXPECT_EQ(helper.GetErrorMessage(4, u"Japanese"), u"Japanese:4");
  EXPECT_EQ(helper.GetAvailableDictionaries(2),
            (std::vector<std::u16string>{u"file:///a.zduej", u"file:///b.zduej"}));
  EXPECT_TRUE(helper.GetAvailableDictionaries(4).empty()) << "nothing listed for the kind";
  EXPECT_EQ(helper.CreateDictionary(2, u"file:///c.zduej"), 0);
  EXPECT_EQ(engine->last, u"file:///c.zduej");
  // The helper keeps the interface's order, new name before old, as the recorded text confirms.
  EXPECT_EQ(helper.RenameDictionary(2, u"file:///new.zduej", u"file:///old.zduej"), 0);
  EXPECT_EQ(engine->last, u"file:///old.zduej>file:///new.zduej");
  EXPECT_EQ(helper.GetDictionaryMangledName(2, u"x.zduej"), u"file:///x.zduej");
  EXPECT_EQ(helper.GetDictionaryFilePath(2, u"x.zduej"), u"/data/x.zduej");
  EXPECT_EQ(helper.LimitNewFileName(2), 40);

  engine->code = 4;  // the engine's own refusal comes back as its code
  EXPECT_EQ(helper.DeleteDictionary(2, u"file:///c.zduej"), 4);
  EXPECT_EQ(helper.IsValidNewFileName(2, u"c"), 4);
  // The fake still fills two names for kind 2, so the empty result shows that the helper looks at
  // the code before it uses the list.
  EXPECT_TRUE(helper.GetAvailableDictionaries(2).empty()) << "a non-zero code lists nothing";
}

TEST(HNDictionaryInformationHelperTest, FailuresAnswerTheFailureValues) {
  auto failing = MakeComObject<FakeInformation>();
  failing->fail = E_FAIL;
  auto plain = MakeComObject<NoInformation>();
  // One engine whose calls fail, one without the interface and no engine at all must look the same
  // to the caller. The casts give the list a single element type.
  for (IDispatch* engine :
       {static_cast<IDispatch*>(failing.Get()), static_cast<IDispatch*>(plain.Get()),
        static_cast<IDispatch*>(nullptr)}) {
    const HNDictionaryInformationHelper helper(engine);
    EXPECT_EQ(helper.GetErrorMessage(1, u"English"), u"");
    EXPECT_TRUE(helper.GetAvailableDictionaries(2).empty());
    // -1 differs from the codes 0 and 4 the fake engine reports in the test above, so a failed
    // call can be told from an engine's refusal. Members that return text or lists answer with
    // empty ones instead.
    EXPECT_EQ(helper.CreateDictionary(2, u"file:///a.zduej"), -1);
    EXPECT_EQ(helper.DeleteDictionary(2, u"file:///a.zduej"), -1);
    EXPECT_EQ(helper.RenameDictionary(2, u"file:///b.zduej", u"file:///a.zduej"), -1);
    EXPECT_EQ(helper.GetDictionaryMangledName(2, u"a"), u"");
    EXPECT_EQ(helper.GetDictionaryFilePath(2, u"a"), u"");
    EXPECT_EQ(helper.LimitNewFileName(2), -1);
    EXPECT_EQ(helper.IsValidNewFileName(2, u"a"), -1);
  }
  EXPECT_FALSE(HNDictionaryInformationHelper(plain.Get()).available());
}

}  // namespace
}  // namespace pellam::framework
