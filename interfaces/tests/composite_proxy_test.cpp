// The composite engine's interfaces travel through proxies once the engine
// interfaces are registered: by their own slots, by IDispatch names, and as
// interface pointers handed back by a call.
#include <gtest/gtest.h>

#include "interfaces/composite_engine.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/invoke_by_name.h"
#include "platform/com/loopback_channel.h"
#include "platform/com/variant.h"
#include "platform/testing/test_objects.h"

namespace pellam {
namespace {

using testing::RefCount;

// Plays both a composite preferences object and one of its legs, because input can hold another
// instance of the same class. That gives a getter a real interface pointer to hand back across the
// proxy.
class FakeCompositePreferences final
    : public ComObject<FakeCompositePreferences, DispatchImpl<ICompositeTranslationPreferences>> {
 public:
  explicit FakeCompositePreferences(std::u16string pair) : pair_(std::move(pair)) {}

  // Null marks a leaf, for which get_InputEnginePrefsObject fails.
  ComPtr<FakeCompositePreferences> input;

  HRESULT get_InputEnginePrefsObject(IDispatch** prefs) override {
    // The leaf answers before prefs is touched, which gives the test a failing HRESULT to follow
    // through two proxies.
    if (!input) return E_FAIL;
    // QueryInterface adds a reference that the caller owns, so the reference counts at the end of
    // the test depend on the proxy giving it back.
    return input->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(prefs));
  }
  HRESULT get_OutputEnginePrefsObject(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_CompositeLanguagePair(BSTR* pair) override { return AnswerBstr(pair_, pair); }
  // The three BSTR getters share a signature but return different text, so a call that landed on a
  // neighbouring slot would show up as the wrong string.
  HRESULT get_InputEngineLanguagePair(BSTR* pair) override { return AnswerBstr(u"J to E", pair); }
  HRESULT get_OutputEngineLanguagePair(BSTR* pair) override { return AnswerBstr(u"E to Ct", pair); }

 private:
  std::u16string pair_;
};

// Hands the intermediate sink back as the background translation, so the
// test sees which argument arrived in which place.
class FakeCompositeEngine final
    : public ComObject<FakeCompositeEngine, DispatchImpl<ICompositeTranslationEngine>> {
 public:
  HRESULT StartTranslationWithIntermediate(IDispatch* source, IDispatch* sink,
                                           IDispatch* intermediate, IDispatch* progress,
                                           IDispatch* context, IDispatch** background) override {
    // A null context must arrive as null and the other three as non-null. The intermediate sink is
    // not part of this check because the next line dereferences it, so callers must pass one.
    saw_all = source && sink && progress && !context;
    return intermediate->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(background));
  }
  HRESULT StartTranslationOnlyIntermediate(IDispatch*, IDispatch*, IDispatch*, IDispatch*,
                                           IDispatch**) override {
    return E_NOTIMPL;
  }
  bool saw_all = false;
};

// Records the two outermost VARIANTs and the two plain arguments after them. If packing shifted
// the ten VARIANTs, these positions would no longer match.
class FakeIntermediateSink final
    : public ComObject<FakeIntermediateSink, DispatchImpl<IIntermediateTranslationSink>> {
 public:
  HRESULT WriteIntermediateSentence(VARIANT dict_ids, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                                    VARIANT, VARIANT, VARIANT, VARIANT target_entries,
                                    LONG consumed, BSTR text) override {
    // lVal is meaningful only under the VT_I4 tag, so -1 reports an argument whose type was lost
    // on the way.
    first = dict_ids.vt == VT_I4 ? dict_ids.lVal : -1;
    last = target_entries.vt == VT_I4 ? target_entries.lVal : -1;
    consumed_ = consumed;
    // The text is copied into the string, since the BSTR belongs to the caller and may be freed
    // after the call.
    text_ = BstrView(text);
    // A success code other than S_OK, so the test can tell that the proxy carries the real result
    // back.
    return S_FALSE;
  }
  LONG first = 0, last = 0, consumed_ = 0;
  std::u16string text_;
};

TEST(CompositeProxyTest, IntermediateSentencesTravelThroughAProxy) {
  RegisterEngineInterfaces();
  auto sink = MakeComObject<FakeIntermediateSink>();
  ComPtr<IIntermediateTranslationSink> proxy;
  ASSERT_EQ(LoopbackChannel::Wrap(sink->Identity(), IID_IIntermediateTranslationSink,
                                  reinterpret_cast<void**>(proxy.GetAddressOf())),
            S_OK);
  // The sink records these two only if they arrive as VT_I4. 99999 does not fit in 16 bits, so a
  // truncated copy would read 34463 instead.
  Variant first(LONG{99999}), last(LONG{4}), empty;
  EXPECT_EQ(proxy->WriteIntermediateSentence(*first, *empty, *empty, *empty, *empty, *empty, *empty,
                                             *empty, *empty, *last, 12, Bstr(u"pivot text").Get()),
            S_FALSE);
  EXPECT_EQ(sink->first, 99999);
  EXPECT_EQ(sink->last, 4);
  EXPECT_EQ(sink->consumed_, 12);
  EXPECT_EQ(sink->text_, u"pivot text");
}

TEST(CompositeProxyTest, PreferencesTravelThroughAProxy) {
  RegisterEngineInterfaces();
  auto prefs = MakeComObject<FakeCompositePreferences>(u"J to Ct");
  prefs->input = MakeComObject<FakeCompositePreferences>(u"leg");
  {
    // The inner block ends the life of the proxies and the pointers got through them before the
    // reference counts are read.
    ComPtr<ICompositeTranslationPreferences> proxy;
    ASSERT_EQ(LoopbackChannel::Wrap(prefs->Identity(), IID_ICompositeTranslationPreferences,
                                    reinterpret_cast<void**>(proxy.GetAddressOf())),
              S_OK);
    // Guards against Wrap returning the object itself, which would let the remaining checks pass
    // without any proxy.
    EXPECT_NE(static_cast<void*>(proxy.Get()), static_cast<void*>(prefs.Get()));
    Bstr pair;
    ASSERT_EQ(proxy->get_OutputEngineLanguagePair(pair.Receive()), S_OK);
    EXPECT_EQ(pair.view(), u"E to Ct");

    // By name, as script clients call it.
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(proxy.As(&dispatch), S_OK);
    Variant result;
    // The property goes by its bare name, without the get_ prefix, and DISPATCH_PROPERTYGET
    // selects the getter.
    ASSERT_EQ(InvokeByName(dispatch.Get(), u"CompositeLanguagePair", DISPATCH_PROPERTYGET, {},
                           result.Receive()),
              S_OK);
    ASSERT_EQ(result->vt, VT_BSTR);
    EXPECT_EQ(BstrView(result->bstrVal), u"J to Ct");

    // A leg comes back as a proxy of its own that answers the same interface.
    ComPtr<IDispatch> leg;
    ASSERT_EQ(proxy->get_InputEnginePrefsObject(leg.GetAddressOf()), S_OK);
    EXPECT_NE(static_cast<void*>(leg.Get()), static_cast<void*>(prefs->input.Get()));
    ComPtr<ICompositeTranslationPreferences> leg_prefs;
    ASSERT_EQ(leg.As(&leg_prefs), S_OK);
    Bstr leg_pair;
    ASSERT_EQ(leg_prefs->get_CompositeLanguagePair(leg_pair.Receive()), S_OK);
    EXPECT_EQ(leg_pair.view(), u"leg");
    ComPtr<IDispatch> none;
    EXPECT_EQ(leg_prefs->get_InputEnginePrefsObject(none.GetAddressOf()), E_FAIL)
        << "a failing call keeps its HRESULT";
  }
  EXPECT_EQ(RefCount(prefs->Identity()), 1u) << "the proxies released their references";
  EXPECT_EQ(RefCount(prefs->input->Identity()), 1u);
}

TEST(CompositeProxyTest, EngineStartCallsTravelThroughAProxy) {
  RegisterEngineInterfaces();
  auto engine = MakeComObject<FakeCompositeEngine>();
  auto source = MakeComObject<testing::Counted>();
  auto sink = MakeComObject<testing::Counted>();
  auto intermediate = MakeComObject<testing::Counted>();
  auto progress = MakeComObject<testing::Counted>();
  {
    ComPtr<ICompositeTranslationEngine> proxy;
    ASSERT_EQ(LoopbackChannel::Wrap(engine->Identity(), IID_ICompositeTranslationEngine,
                                    reinterpret_cast<void**>(proxy.GetAddressOf())),
              S_OK);
    // The inner cast picks the IDispatch that ISecond derives from, and the outer one converts to
    // it.
    auto as_dispatch = [](const ComPtr<testing::Counted>& object) {
      return static_cast<IDispatch*>(static_cast<testing::ISecond*>(object.Get()));
    };
    ComPtr<IDispatch> background;
    ASSERT_EQ(proxy->StartTranslationWithIntermediate(
                  as_dispatch(source), as_dispatch(sink), as_dispatch(intermediate),
                  as_dispatch(progress), nullptr, background.GetAddressOf()),
              S_OK);
    EXPECT_TRUE(engine->saw_all);
    ComPtr<testing::ISecond> second;
    ASSERT_EQ(background.As(&second), E_NOINTERFACE)
        << "ISecond is not registered, so the returned proxy cannot answer it";
    // IUnknown still answers, so the refusal above concerns ISecond and not a dead proxy.
    ComPtr<IUnknown> identity;
    ASSERT_EQ(background.As(&identity), S_OK);
    // ReleaseAndGetAddressOf drops the earlier background pointer first; overwriting it would leak
    // a reference and upset the count of intermediate below.
    EXPECT_EQ(proxy->StartTranslationOnlyIntermediate(nullptr, nullptr, nullptr, nullptr,
                                                      background.ReleaseAndGetAddressOf()),
              E_NOTIMPL);
  }
  EXPECT_EQ(RefCount(engine->Identity()), 1u);
  // This object crossed twice, as an argument and as the returned pointer, and both trips must
  // have released it.
  EXPECT_EQ(RefCount(intermediate->Identity()), 1u);
}

}  // namespace
}  // namespace pellam
