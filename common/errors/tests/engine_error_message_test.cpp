// The composed error texts: a table of code and arguments to text, and the
// pieces the texts are filled from.
#include "common/errors/engine_error_message.h"

#include <gtest/gtest.h>

#include "common/errors/tests/error_argument.h"
#include "common/testing/ud_details_object.h"
#include "interfaces/error_text_source.h"
#include "platform/com/com_guard.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine {
namespace {

using testing::Error;

// Builds a details object as the first argument of a message about a dictionary field. A failing
// `failure` makes the object refuse to be read, which AFailingDetailsObjectRaisesItsHresult relies
// on.
Variant Details(long field_code, std::u16string inflection, std::u16string misc,
                HRESULT failure = S_OK) {
  auto object = MakeComObject<testing::UDDetailsObject>(field_code, std::move(inflection),
                                                        std::move(misc), failure);
  return Variant(static_cast<IDispatch*>(object.Get()));
}

// Composes a text with the default language and summary. The three null arguments show as nothing
// between the commas of the default text, hence endings such as "(#8,,,,)- []".
std::string Message(long code, const Variant& first = Variant()) {
  return EngineErrorMessage(code, {first.get(), nullptr, nullptr, nullptr});
}

// Each row gives one code and its first argument. The rows cover plain texts, HRESULT texts, texts
// built from a details object, and codes that fall back to the default text.
TEST(EngineErrorMessageTest, TextsPerCodeAndArgument) {
  // Far longer than a usual path, to show that the composed text is not cut at a fixed length.
  const std::u16string long_path(5000, u'p');
  struct Case {
    long code;
    Variant argument;
    std::string expected;
  };
  // An argument is shown by its type: the LONG 1252 becomes 0x4e4 and -1 becomes 0xffffffff, the
  // double 2.5 stays decimal, and true prints as -1, the value of VARIANT_TRUE. Percent signs in
  // an argument must come out as they went in, so it is never used as a format. An unknown field
  // code such as 99, or an argument that is no object, leaves the field name empty without
  // failing. The inflection "past" is shown for code 110, while the one of 256 characters is left
  // out for code 112.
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

// An argument object that supplies its own text for code 199. The reserved methods answer
// E_UNEXPECTED, so a call that lands on the wrong method fails and the expected text does not
// appear.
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
  // Puts the requested language into the text, so a test can see which one was asked for. A
  // failing answer returns before `text` is written.
  HRESULT ErrorText(BSTR language, BSTR* text) override {
    if (FAILED(answer_)) return answer_;
    *text = AllocBstr(u"[" + std::u16string(BstrView(language)) + u"] 登録できません 100%s");
    return S_OK;
  }

 private:
  HRESULT answer_;
};

// Code 199 asks for "Japanese" even though Message passes no language, and the percent sign in the
// answer survives. When the object fails, the default text takes over and the object itself shows
// as nothing between the commas. Code 200 gets the same answering object but must not ask it.
TEST(EngineErrorMessageTest, Code199AsksTheArgumentForItsJapaneseText) {
  auto answering = MakeComObject<TextSource>(S_OK);
  EXPECT_EQ(Message(199, Variant(static_cast<IDispatch*>(answering.Get()))),
            "[Japanese] 登録できません 100%s");
  auto failing = MakeComObject<TextSource>(E_FAIL);
  EXPECT_EQ(Message(199, Variant(static_cast<IDispatch*>(failing.Get()))),
            "Unknown error message (#199,,,,)- []");
  // The first 27 characters end just after "(#200", enough to recognise the default text without
  // fixing how the object argument is shown.
  EXPECT_EQ(Message(200, Variant(static_cast<IDispatch*>(answering.Get()))).substr(0, 27),
            "Unknown error message (#200");
}

// The null third argument keeps its place as an empty slot between two commas, so the fourth
// cannot be mistaken for it. The LONG 16 shows as 0x10.
TEST(EngineErrorMessageTest, DefaultTextNamesAllFourArguments) {
  const Variant a(u"a"), b(LONG{16}), d(u"d");
  EXPECT_EQ(EngineErrorMessage(500, {a.get(), b.get(), nullptr, d.get()}),
            "Unknown error message (#500,a,0x10,,d)- []");
}

// Language 1 gives Japanese and 2 gives Spanish; the row with 5 shows that this higher number
// gives Spanish too. Codes 35 and 191 expect English words under language 2. The argument rules
// stay the same in each language: the LONG 5 is 0x5 in the Spanish text as well.
TEST(EngineErrorMessageTest, TextsPerCodeAndUiLanguage) {
  struct Case {
    long code;
    int ui_language;
    Variant argument;
    std::string expected;
  };
  const Case cases[] = {
      {1, 1, Variant(u"a.dic"), "辞書 'a.dic' が見つかりません"},
      {1, 2, Variant(LONG{5}), "No se puede encontrar el diccionario '0x5'"},
      {7, 1, Variant(), "翻訳は中断されました。"},
      {7, 2, Variant(), "Traducción cancelada (por usuario)."},
      {13, 1, Error(E_FAIL), "原因不明のエラーです (HRESULT = E_FAIL)."},
      {13, 5, Error(E_FAIL), "Mensaje desconocido de error (HRESULT = E_FAIL)."},
      {35, 2, Variant(),
       "Initialization of internal translation engine is failed. Try re-installing it."},
      // The Japanese text of 36 does not show the argument.
      {36, 1, Variant(u"x"), "翻訳エンジンの内部エラーです。ユーザ権限がない可能性があります。"},
      {36, 2, Variant(u"x"), "Error interno de Máquina de Traducción - [x]."},
      {119, 2, Details(8, u"past", u"went"),
       "Flexión no válida para esta categoría gramatical. FlexionesFlexión = 'past'. went"},
      {119, 1, Details(8, u"past", u"went"),
       "この品詞には使用できない活用形です。活用形活用形 = 'past'. went"},
      {126, 1, Details(21, u"", u""), "日本語には半角文字は使用できません。"},
      {129, 1, Details(10, u"", u"る"), "訳語の語尾が 'る' になっていません。"},
      {129, 2, Details(1, u"", u"ar"), "El final de CG general.  debe ser 'ar'"},
      {162, 2, Details(13, u"", u""), "No se puede guardar la entrada cuando Original está vacío."},
      {180, 2, Variant(), "Kana Cadena muy larga."},
      {191, 2, Variant(), "Invalid characters in English field."},
      {9999, 1, Variant(), "不明な翻訳エンジンエラーが発生しました。"},
      {9999, 2, Variant(), "Error de máquina de traducción desconocido."},
  };
  for (const Case& c : cases) {
    // Codes repeat in this table, so the trace needs the language as well to point to one row.
    SCOPED_TRACE(std::to_string(c.code) + " in " + std::to_string(c.ui_language));
    EXPECT_EQ(EngineErrorMessage(c.code, {c.argument.get(), nullptr, nullptr, nullptr},
                                 c.ui_language, std::nullopt),
              c.expected);
  }
}

// Guards against a code that has its text in one language but drops to the default text in
// another. The arguments are all null, so this also shows that a text can be composed without
// them.
TEST(EngineErrorMessageTest, EveryCodeWithATextHasItInEachLanguage) {
  // Codes 8 and 199 are absent because they give the default text when no argument object supplies
  // one. A code that gains a text of its own belongs in this list.
  const long codes[] = {1,   2,   3,   4,   5,   6,   7,   9,   10,  11,  12,  13,  15,  16,  17,
                        18,  19,  20,  21,  22,  23,  26,  27,  28,  29,  30,  31,  32,  33,  34,
                        35,  36,  101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
                        114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128,
                        129, 130, 131, 132, 133, 151, 152, 153, 154, 162, 174, 175, 176, 177, 178,
                        179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 9999};
  for (long code : codes) {
    for (int ui_language : {0, 1, 2}) {
      const std::string text =
          EngineErrorMessage(code, {nullptr, nullptr, nullptr, nullptr}, ui_language, std::nullopt);
      // The default text prints the code as "(#8", so finding "(#" means that the code had no text
      // of its own.
      EXPECT_EQ(text.find("(#"), std::string::npos) << code << " in " << ui_language;
      EXPECT_NE(text, "...") << code;
    }
    // Japanese texts are Japanese: none is the English one left in place.
    EXPECT_NE(EngineErrorMessage(code, {}, 1, std::nullopt),
              EngineErrorMessage(code, {}, 0, std::nullopt))
        << code;
  }
}

// The summary has three states: nullopt prints as [(null)], a given text prints as itself, and an
// empty view prints as []. Message shows [] as well, so the default summary is not nullopt. The
// Spanish words differ in order from those for code 13, "Mensaje desconocido de error", so the two
// are separate texts.
TEST(EngineErrorMessageTest, TheDefaultTextNamesTheSummaryInEachLanguage) {
  const Variant first(LONG{1}), second(u"x");
  const ErrorArguments arguments = {first.get(), second.get(), nullptr, nullptr};
  EXPECT_EQ(EngineErrorMessage(8, arguments, 0, std::nullopt),
            "Unknown error message (#8,0x1,x,,)- [(null)]");
  EXPECT_EQ(EngineErrorMessage(8, arguments, 1, std::u16string_view(u"要約")),
            "原因不明のエラーです (#8,0x1,x,,)- [要約]");
  EXPECT_EQ(EngineErrorMessage(199, arguments, 2, std::u16string_view()),
            "Mensaje de error desconocido (#199,0x1,x,,)- []");
}

// A details object that cannot be read must not pass for one with empty fields: its HRESULT
// reaches the caller unchanged. Code 101 is included although its text shows no field, as the
// object is read for it too.
TEST(EngineErrorMessageTest, AFailingDetailsObjectRaisesItsHresult) {
  for (long code : {101L, 105L, 129L, 162L}) {
    SCOPED_TRACE(code);
    try {
      Message(code, Details(1, u"", u"", RPC_E_DISCONNECTED));
      // Reached only if Message returns; without this line a missing exception would let the test
      // pass.
      ADD_FAILURE() << "no exception";
    } catch (const HresultException& e) {
      EXPECT_EQ(e.hr(), RPC_E_DISCONNECTED);
    }
  }
}

// An HRESULT without a known name comes back as lower-case hex with no leading zeros, so S_OK is
// "0x0" and STG_E_READFAULT is "0x8003001e". A field code without a description, such as 0 or 14,
// gives an empty string, which is why the texts above can hold an empty field name.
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
