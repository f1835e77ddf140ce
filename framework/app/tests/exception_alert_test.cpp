/*
 * Feeds exceptions to ExceptionAlertFor as exception pointers and compares the alert number and
 * inserted texts it returns, then checks the text tables and the placeholder formatting beneath
 * it. The first table runs in English and compares whole requests; the second switches language
 * and compares only the first insert. The language setting is shared by the whole program, so the
 * fixture puts English back after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/app_exceptions.h"
#include "framework/app/exception_alert.h"
#include "framework/texts/ui_language_setting.h"
#include "framework/texts/ui_texts.h"
#include "platform/base/hresult_exception.h"

namespace pellam::framework {
namespace {

// The common ending of the component errors when no error code is quoted; the rows put their own
// beginning before it.
constexpr char16_t kReinstall[] =
    u": a required component is missing or damaged. Please re-install the translation software.";

template <typename E>
std::exception_ptr Make(E e) {
  // E is deduced from the argument, so the pointer holds the derived type itself and not a base
  // copy. The handler under test can then tell the exception classes apart.
  return std::make_exception_ptr(std::move(e));
}

class ExceptionAlertTest : public ::testing::Test {
 protected:
  // Runs even when an assertion has failed, so a language chosen by one test does not leak into
  // the next.
  void TearDown() override { GetUiLanguageSetting().SetIndex(kUiEnglish); }
};

// The rows cover the special cases and the fallbacks. Unrecognized exceptions, even a thrown int,
// give alert 301. Error code 311 has a text and gives 304, while 7 and 306 fall back to 301 and 81
// gives an empty request. For the engine, -1 means that no code is quoted, but -7 is quoted like
// 5, so a test for negative codes would be wrong. Codepage 949 is shown with its name, 12345 by
// number alone.
TEST_F(ExceptionAlertTest, EachExceptionGivesItsAlertInEnglish) {
  const std::u16string engine = u"An error occurred finding or starting the translation engine";
  struct Case {
    std::exception_ptr exception;
    // Values that a row leaves out take their defaults, so {} expects a default request.
    AlertRequest expected;
  } cases[] = {
      {Make(SilentErrorException{}), {}},
      {Make(std::bad_alloc{}), {300, u"", u"", true}},
      {Make(HresultException(E_FAIL)), {301, u"", u"", true}},
      {Make(RegistryEntryNotFound{}), {301, u"", u"", true}},
      {Make(std::runtime_error("x")), {301, u"", u"", true}},
      {Make(42), {301, u"", u"", true}},
      {Make(ErrorCodeException{81}), {}},
      {Make(ErrorCodeException{7}), {301, u"", u"", true}},
      {Make(ErrorCodeException{306}), {301, u"", u"", true}},
      {Make(ErrorCodeException{311}), {304, u"Invalid ASCII in english words.", u"", true}},
      {Make(TranslationEngineCreationErrorCannotBeStarted(-1)), {304, engine + kReinstall}},
      {Make(TranslationEngineCreationErrorCannotBeStarted(5)),
       {304, engine + u": a required component is missing or damaged (Error code 5). Please "
                      u"re-install the translation software."}},
      {Make(TranslationEngineCreationErrorCannotBeStarted(-7)),
       {304, engine + u": a required component is missing or damaged (Error code -7). Please "
                      u"re-install the translation software."}},
      {Make(TranslationEngineCreationError{}), {304, engine + kReinstall}},
      {Make(TranslationPreferencesCreationErrorNotSupported{}),
       {302, u"This translation engine does not support translation options."}},
      {Make(TranslationPreferencesCreationErrorCannotBeFound{}),
       {304, std::u16string(u"An error occurred finding the translation options in the "
                            u"translation engine") +
                 kReinstall}},
      {Make(TranslationPreferencesCreationErrorCannotBeStarted{}),
       {304, std::u16string(u"An error occurred opening the translation options in the "
                            u"translation engine") +
                 kReinstall}},
      {Make(TranslationPreferencesCreationError{}),
       {304, std::u16string(u"An error occurred creating the translation options in the "
                            u"translation engine") +
                 kReinstall}},
      {Make(TranslationEngineLocatorCreationError{}),
       {304, std::u16string(u"An error occurred creating or opening the translation engine "
                            u"locator") +
                 kReinstall}},
      {Make(AppletCreationErrorCannotBeFound(u"User Dictionary Editor")),
       {304,
        std::u16string(u"An error occurred finding Halvorn User Dictionary Editor") + kReinstall}},
      {Make(AppletCreationErrorCannotBeFound()),
       {304, std::u16string(u"An error occurred finding an applet") + kReinstall}},
      {Make(AppletCreationErrorCannotBeStarted(u"My Tool")),
       {304, std::u16string(u"An error occurred starting My Tool") + kReinstall}},
      {Make(AppletCreationError(u"TMA Browser")),
       {304,
        std::u16string(u"An error occurred creating or opening Halvorn TMA Browser") + kReinstall}},
      {Make(AppletCreationError()),
       {304, std::u16string(u"An error occurred creating or opening an applet") + kReinstall}},
      {Make(CodePageNotInstalledException{949}),
       {304, u"The required codepage, 949  Korean, is not installed."}},
      {Make(CodePageNotInstalledException{12345}),
       {304, u"The required codepage, 12345, is not installed."}},
      {Make(InvalidCharacterEnteredException{u'\x3000'}),
       {304, u"Invalid character: '0x3000' cannot be entered here."}},
      {Make(InvalidCharacterEnteredException{u'\0'}),
       {304, u"Invalid character: '0x0' cannot be entered here."}},
  };
  // Taken by reference: the case number in the message is the element's distance from the start of
  // the array.
  for (const auto& c : cases) {
    EXPECT_EQ(ExceptionAlertFor(c.exception), c.expected) << "case " << &c - cases;
  }
}

// The exceptions are all built before the loop changes the language, so the text must be chosen
// when the alert is made, not when the exception is. Index 7 expects Spanish, so an index above
// the three languages must still give a text.
TEST_F(ExceptionAlertTest, TextsFollowTheUiLanguage) {
  struct Case {
    int index;
    std::exception_ptr exception;
    std::u16string text;
  } cases[] = {
      {kUiJapanese, Make(TranslationPreferencesCreationErrorNotSupported{}),
       u"この翻訳エンジンでは翻訳スタイルを編集することができません。"},
      {kUiSpanish, Make(TranslationPreferencesCreationErrorNotSupported{}),
       u"Esta máquina de traducción no acepta opciones de traducción."},
      {kUiJapanese, Make(CodePageNotInstalledException{932}),
       u"必要なコードページ 932  ANSI/OEM - 日本語 Shift-JIS がインストールされていません。"},
      {kUiSpanish, Make(CodePageNotInstalledException{932}),
       u"La página de código requerida, 932  Japón (Shift-JIS), no est instalada."},
      {kUiJapanese, Make(TranslationEngineCreationErrorCannotBeStarted(5)),
       u"翻訳エンジンを検索／起動中にエラーが起きました。必要なコンポーネントが見つからないか、"
       u"または壊れています（エラーコード = 5）。翻訳ソフトウェアを再インストールしてください。"},
      {kUiJapanese, Make(InvalidCharacterEnteredException{u'\xff21'}),
       u"不正な文字（0xff21）が含まれています。入力できません。"},
      {kUiJapanese, Make(ErrorCodeException{204}),
       u"すでに同じユーザ辞書エントリがあります。エントリを変更してもう一度試してください。"},
      {7, Make(ErrorCodeException{206}),
       u"La información escrita en este campo no es válida. Cámbiela e inténtelo de nuevo."},
  };
  for (const auto& c : cases) {
    GetUiLanguageSetting().SetIndex(c.index);
    EXPECT_EQ(ExceptionAlertFor(c.exception).insert0, c.text) << "case " << &c - cases;
  }
}

// An unknown id gives an empty text, so a missing translation shows up here as an empty string.
// Alert, error code and other texts share one number space, in which captions, bodies and codes
// are found by adding their number to a base.
TEST_F(ExceptionAlertTest, EveryTextExistsInEveryLanguage) {
  std::vector<int> ids = {813, 814, 815};
  for (int alert = 300; alert <= 310; ++alert) {
    ids.push_back(ui_text::kAlertCaption + alert);
    ids.push_back(ui_text::kAlertBody + alert);
  }
  for (int code : {5, 19, 202, 203, 204, 206, 301, 311}) ids.push_back(ui_text::kErrorCode + code);
  // These two loops need the ids between the named ends to be consecutive; an id added inside
  // either range is checked too.
  for (int id = ui_text::kButtonOk; id <= ui_text::kButtonNo; ++id) ids.push_back(id);
  for (int id = ui_text::kEngineCreation; id <= ui_text::kInvalidCharacter; ++id) ids.push_back(id);
  for (int id : ids) {
    // The index is passed directly, so this check does not depend on the current language.
    for (int index : {0, 1, 2}) EXPECT_FALSE(UiText(id, index).empty()) << id << "/" << index;
  }
  EXPECT_EQ(UiText(999999, 0), u"");
  EXPECT_EQ(GetCommandPromptText(813), u"\nChoose Translation Engine");
  // A number without a prompt gives an empty text, without the line break that starts the real
  // prompts.
  EXPECT_EQ(GetCommandPromptText(1300), u"");
  GetUiLanguageSetting().SetIndex(kUiJapanese);
  EXPECT_EQ(GetCommandPromptText(815), u"\n現在の翻訳スタイルを編集します。");
  EXPECT_EQ(GetCommandPromptText(816), u"");
}

// %s and %d are both replaced by the given text as it stands. A percent sign followed by anything
// else is passed over, as in "100% sure %s", and one at the very end has no letter after it to
// look at.
TEST_F(ExceptionAlertTest, FormatReplacesTheFirstPlaceholderOnly) {
  EXPECT_EQ(FormatUiText(u"%s Error", u"Demo"), u"Demo Error");
  EXPECT_EQ(FormatUiText(u"a %d b %s", u"1"), u"a 1 b %s");
  EXPECT_EQ(FormatUiText(u"100% sure %s", u"x"), u"100% sure x");
  EXPECT_EQ(FormatUiText(u"none", u"x"), u"none");
  EXPECT_EQ(FormatUiText(u"end %", u"x"), u"end %");
}

}  // namespace
}  // namespace pellam::framework
