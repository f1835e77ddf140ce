// The composed error texts: a table of code and arguments to text, and the
// pieces the texts are filled from.
#include "common/errors/engine_error_message.h"

#include <gtest/gtest.h>

#include "engine/testing/ud_details_object.h"
#include "interfaces/error_text_source.h"
#include "platform/com/com_guard.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine {
namespace {

Variant Error(HRESULT hr) {
  Variant v;
  v->vt = VT_ERROR;
  v->scode = hr;
  return v;
}

Variant Details(long field_code, std::u16string inflection, std::u16string misc,
                HRESULT failure = S_OK) {
  auto object = MakeComObject<testing::UDDetailsObject>(field_code, std::move(inflection),
                                                        std::move(misc), failure);
  return Variant(static_cast<IDispatch*>(object.Get()));
}

std::string Message(long code, const Variant& first = Variant()) {
  return EngineErrorMessage(code, {first.get(), nullptr, nullptr, nullptr});
}

TEST(EngineErrorMessageTest, TextsPerCodeAndArgument) {
  const std::u16string long_path(5000, u'p');
  struct Case {
    long code;
    Variant argument;
    std::string expected;
  };
  const Case cases[] = {
      {1, Variant(u"file:///User.zdujct"), "Cannot find the dictionary 'file:///User.zdujct'"},
      {2, Variant(u"100%s %d %n"), "Cannot open the dictionary '100%s %d %n'"},
      {3, Variant(u"辞書"), "Cannot open the dictionary '辞書' for write"},
      {6, Variant(), "The dictionary '' is in an unrecognized format (wrong type?)."},
      {7, Variant(u"ignored"), "Translation canceled (by user)."},
      {13, Error(E_INVALIDARG), "Unknown error message (HRESULT = E_INVALIDARG)."},
      {13, Error(static_cast<HRESULT>(0x8004D00A)),
       "Unknown error message (HRESULT = 0x8004d00a)."},
      {13, Variant(LONG{static_cast<LONG>(0x80010105)}),
       "Unknown error message (HRESULT = RPC_E_SERVERFAULT - The server threw an exception)."},
      {13, Variant(u"text"), "Unknown error message (HRESULT = text)."},
      {22, Variant(), "Cannot find a required DLL."},
      {23, Variant(u"(0x5) engine.cpp : 12"),
       "Internal Translation Engine error - [(0x5) engine.cpp : 12]."},
      {27, Variant(long_path),
       "Cannot find the markup scheme file '" + std::string(5000, 'p') + "'"},
      {33, Variant(LONG{1252}), "Missing required code page: '0x4e4'"},
      {33, Variant(2.5), "Missing required code page: '2.5'"},
      {36, Variant(true), "Internal Translation Engine error - [-1]."},
      {9999, Variant(), "Unknown translation engine error."},
      {8, Variant(), "Unknown error message (#8,,,,)- []"},
      {-3, Variant(LONG{-1}), "Unknown error message (#-3,0xffffffff,,,)- []"},
      {105, Details(10, u"", u"abc"), "Invalid characters in field. Translationabc"},
      {110, Details(1, u"past", u" more"),
       "String too long. Gross POS. Inflection = 'past'.  more"},
      {112, Details(13, std::u16string(256, u'i'), u""), "Value for field out of range. Source"},
      {128, Details(99, u"", u""), "Missing required field. "},
      {128, Variant(u"not an object"), "Missing required field. "},
      {126, Details(21, u"", u""), "Single byte characters cannot be used in Japanese"},
      {101, Details(1, u"", u""), "This adjective type requires a preposition"},
      {129, Details(10, u"x", u"ing"), "The end of Translation must be 'ing'"},
      {162, Details(13, u"", u""), "The entry cannot be saved when the Source is empty."},
      {162, Variant(), "The entry cannot be saved when the  is empty."},
      {133, Variant(), "Compound is not allowed in user dictionaries."},
      {174, Variant(), "Kana field cannot be empty."},
      {179, Variant(), "English field cannot be empty."},
      {180, Variant(), "Kana String too long."},
      {185, Variant(), "English String too long."},
      {190, Variant(), "Invalid characters in Traditional Chinese field."},
      {191, Variant(), "Invalid characters in English."},
      {199, Variant(u"no object"), "Unknown error message (#199,no object,,,)- []"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Message(c.code, c.argument), c.expected);
  }
}

class TextSource final : public ComObject<TextSource, DispatchImpl<IErrorTextSource>> {
 public:
  explicit TextSource(HRESULT answer) : answer_(answer) {}
  HRESULT Reserved1() override { return E_UNEXPECTED; }
  HRESULT Reserved2() override { return E_UNEXPECTED; }
  HRESULT Reserved3() override { return E_UNEXPECTED; }
  HRESULT Reserved4() override { return E_UNEXPECTED; }
  HRESULT Reserved5() override { return E_UNEXPECTED; }
  HRESULT Reserved6() override { return E_UNEXPECTED; }
  HRESULT Reserved7() override { return E_UNEXPECTED; }
  HRESULT Reserved8() override { return E_UNEXPECTED; }
  HRESULT ErrorText(BSTR language, BSTR* text) override {
    if (FAILED(answer_)) return answer_;
    *text = AllocBstr(u"[" + std::u16string(BstrView(language)) + u"] 登録できません 100%s");
    return S_OK;
  }

 private:
  HRESULT answer_;
};

TEST(EngineErrorMessageTest, Code199AsksTheArgumentForItsJapaneseText) {
  auto answering = MakeComObject<TextSource>(S_OK);
  EXPECT_EQ(Message(199, Variant(static_cast<IDispatch*>(answering.Get()))),
            "[Japanese] 登録できません 100%s");
  auto failing = MakeComObject<TextSource>(E_FAIL);
  EXPECT_EQ(Message(199, Variant(static_cast<IDispatch*>(failing.Get()))),
            "Unknown error message (#199,,,,)- []");
  EXPECT_EQ(Message(200, Variant(static_cast<IDispatch*>(answering.Get()))).substr(0, 27),
            "Unknown error message (#200");
}

TEST(EngineErrorMessageTest, DefaultTextNamesAllFourArguments) {
  const Variant a(u"a"), b(LONG{16}), d(u"d");
  EXPECT_EQ(EngineErrorMessage(500, {a.get(), b.get(), nullptr, d.get()}),
            "Unknown error message (#500,a,0x10,,d)- []");
}

TEST(EngineErrorMessageTest, AFailingDetailsObjectRaisesItsHresult) {
  for (long code : {101L, 105L, 129L, 162L}) {
    SCOPED_TRACE(code);
    try {
      Message(code, Details(1, u"", u"", RPC_E_DISCONNECTED));
      ADD_FAILURE() << "no exception";
    } catch (const HresultException& e) {
      EXPECT_EQ(e.hr(), RPC_E_DISCONNECTED);
    }
  }
}

TEST(EngineErrorMessageTest, HresultNamesAndNumbers) {
  EXPECT_EQ(HResultName(static_cast<HRESULT>(0x8000000A)), "E_PENDING");
  EXPECT_EQ(HResultName(static_cast<HRESULT>(0x800401C4)), "CONVERT10_E_STG_FMT");
  EXPECT_EQ(HResultName(S_OK), "0x0");
  EXPECT_EQ(HResultName(STG_E_READFAULT), "0x8003001e");
  EXPECT_EQ(UDFieldCodeDescription(7), "Flags");
  EXPECT_EQ(UDFieldCodeDescription(14), "");
  EXPECT_EQ(UDFieldCodeDescription(0), "");
}

}  // namespace
}  // namespace pellam::engine
