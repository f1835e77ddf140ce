/*
 * Checks the display names of languages, code pages and translation directions in each UI
 * language, and the notices sent when that language changes. The lookups take no language
 * argument: they read the shared UI-language setting, so a test first calls Use and then asks for
 * a name. One large table holds a row per lookup with its three expected answers, and a loop runs
 * each row under indexes 0, 1 and 2. The listener test records calls in a text log, which pins
 * down both their order and the index visible at each moment.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/texts/ui_language_names.h"
#include "framework/texts/ui_language_setting.h"

namespace pellam::framework {
namespace {

class UiLanguageNamesTest : public ::testing::Test {
 protected:
  // Puts English back, since the index would otherwise carry over into the next test.
  void TearDown() override { GetUiLanguageSetting().SetIndex(kUiEnglish); }
  static void Use(int index) { GetUiLanguageSetting().SetIndex(index); }
};

// Case is ignored but nothing is trimmed: "JAPANESE" gives 1, while "Japanese " with its trailing
// space falls back to 0. The reverse lookup has no such fallback, so 3 and -1 give an empty name.
TEST_F(UiLanguageNamesTest, UiLanguageIndexAndName) {
  struct Case {
    std::u16string name;
    int index;
  } cases[] = {{u"English", 0}, {u"japanese", 1}, {u"JAPANESE", 1}, {u"spanish", 2},
               {u"Spanish", 2}, {u"Korean", 0},   {u"", 0},         {u"Japanese ", 0}};
  for (const auto& c : cases) EXPECT_EQ(UiLanguageIndexFromName(c.name), c.index);
  EXPECT_EQ(UiLanguageName(0), u"English");
  EXPECT_EQ(UiLanguageName(1), u"Japanese");
  EXPECT_EQ(UiLanguageName(2), u"Spanish");
  EXPECT_EQ(UiLanguageName(3), u"");
  EXPECT_EQ(UiLanguageName(-1), u"");
}

// One row per lookup, with the answer in the English, Japanese and Spanish UI.
TEST_F(UiLanguageNamesTest, TablesInTheThreeUiLanguages) {
  // Selects the function under test and its arguments. The mnemonic kinds and kDirectionTarget ask
  // for the "&" mark; kTargetPlain asks for the same part without it.
  enum Kind {
    kCodePage,
    kLanguage,
    kSourceMnemonic,
    kTargetMnemonic,
    kTargetPlain,
    kDirectionTarget,
    kDirection
  };
  // Keys are matched exactly, which several rows rely on: "37" and "037" are separate entries that
  // keep their own spelling, and "english" in lower case is not found and comes back unchanged. A
  // language without a table entry, such as Thai, shows its key and gets no mnemonic even when one
  // is asked for.
  struct Case {
    Kind kind;
    std::u16string key;
    std::u16string english, japanese, spanish;
  } cases[] = {
      {kCodePage, u"932", u"932  Japan (Shift-JIS)", u"932  ANSI/OEM - 日本語 Shift-JIS",
       u"932  Japón (Shift-JIS)"},
      {kCodePage, u"37", u"37  IBM EBCDIC", u"37  IBM EBCDIC - 米国/カナダ", u"37  IBM EBCDIC"},
      {kCodePage, u"037", u"037  IBM EBCDIC", u"037  IBM EBCDIC - 米国/カナダ", u"037  IBM EBCDIC"},
      {kCodePage, u"437", u"437  United States (MS-DOS)", u"437  OEM - 米国(MS-DOS)",
       u"437  Estados Unidos (MS-DOS)"},
      {kCodePage, u"1252", u"1252  US ANSI (Windows)", u"1252  ANSI - ラテン I",
       u"1252  ANSI EE.UU. (Windows)"},
      {kCodePage, u"50220", u"50220  Japanese (JIS)", u"50220  ISO-2022 日本語、半角カタカナなし",
       u"50220  Japonés (JIS)"},
      {kCodePage, u"10002", u"10002  Chinese Big5 (Macintosh)", u"10002  MAC - 繁体字中国語 Big5",
       u"10002  Japonés (Macintosh)"},
      {kCodePage, u"10003", u"10003  Korean (Macintosh)", u"10003  MAC - 韓国語",
       u"10003  Coreano (Macintosh)"},
      {kCodePage, u"950", u"950  Chinese (Taiwan; Hong Kong, PRC) ",
       u"950  ANSI/OEM - 繁体字中国語 Big5", u"950  Chino (Taiwán; Hong Kong, RPC) "},
      {kCodePage, u"65001", u"65001  Unicode (UTF-8)", u"65001  Unicode (UTF-8)",
       u"65001  Unicode (UTF-8)"},
      {kCodePage, u"99999", u"99999", u"99999", u"99999"},
      {kCodePage, u"", u"", u"", u""},
      {kLanguage, u"ChineseS", u"Chinese (Simplified)", u"中国語（簡体字）", u"Chino"},
      {kLanguage, u"ChineseT", u"Chinese (Traditional)", u"中国語（繁体字）", u"Chino"},
      {kLanguage, u"Arabic", u"Arabic", u"アラビア語", u"Árabe"},
      {kLanguage, u"Thai", u"Thai", u"Thai", u"Thai"},
      {kLanguage, u"english", u"english", u"english", u"english"},
      {kSourceMnemonic, u"English", u"from English&", u"英語から(&E)", u"from Inglés&"},
      {kTargetMnemonic, u"Portuguese", u" to Portuguese&", u"ポルトガル語へ(&P)",
       u" to Portugués&"},
      {kTargetMnemonic, u"Thai", u" to Thai", u"Thaiへ", u" to Thai"},
      {kTargetPlain, u"Japanese", u" to Japanese", u"日本語へ", u" to Japonés"},
      {kDirection, u"English to Japanese", u"from English to Japanese", u"英語から日本語へ",
       u"from Inglés to Japonés"},
      // The Chinese script pairs are offered only through Japanese, and say so.
      {kDirectionTarget, u"ChineseS to ChineseT", u" to Chinese (Traditional) through Japanese&",
       u"中国語（繁体字）へ（日本語経由）(&C)", u" to Chino through Japonés&"},
      {kDirectionTarget, u"ChineseT to ChineseS", u" to Chinese (Simplified) through Japanese&",
       u"中国語（簡体字）へ（日本語経由）(&C)", u" to Chino through Japonés&"},
      {kDirectionTarget, u"Japanese to ChineseT", u" to Chinese (Traditional)&",
       u"中国語（繁体字）へ(&C)", u" to Chino&"},
      {kDirectionTarget, u"ChineseS to Japanese", u" to Japanese&", u"日本語へ(&J)",
       u" to Japonés&"},
      {kDirectionTarget, u"ChineseS to Thai", u" to Thai", u"Thaiへ", u" to Thai"},
      {kDirectionTarget, u"ChineseSChineseT", u"", u"", u""},
      {kDirection, u"ChineseS to ChineseT",
       u"from Chinese (Simplified) to Chinese (Traditional) through Japanese",
       u"中国語（簡体字）から中国語（繁体字）へ（日本語経由）",
       u"from Chino to Chino through Japonés"},
      {kDirection, u"ChineseT to ChineseS",
       u"from Chinese (Traditional) to Chinese (Simplified) through Japanese",
       u"中国語（繁体字）から中国語（簡体字）へ（日本語経由）",
       u"from Chino to Chino through Japonés"},
      {kDirection, u"ChineseS to English", u"from Chinese (Simplified) to English",
       u"中国語（簡体字）から英語へ", u"from Chino to Inglés"},
      {kDirection, u"English to Japanese to Korean", u"from English to Japanese to Korean",
       u"英語からJapanese to Koreanへ", u"from Inglés to Japanese to Korean"},
      {kDirection, u"EnglishJapanese", u"", u"", u""},
      {kDirection, u"English-to-Japanese", u"", u"", u""},
  };
  for (const auto& c : cases) {
    // Ordered by UI-language index, so expected[index] is the answer for the language just set by
    // Use.
    const std::u16string* expected[] = {&c.english, &c.japanese, &c.spanish};
    for (int index : {0, 1, 2}) {
      Use(index);
      std::u16string got;
      switch (c.kind) {
        case kCodePage:
          got = CodePageDisplayName(c.key);
          break;
        case kLanguage:
          got = LanguageDisplayName(c.key);
          break;
        case kSourceMnemonic:
          got = DirectionPartName(c.key, DirectionPart::kSource, true);
          break;
        case kTargetMnemonic:
          got = DirectionPartName(c.key, DirectionPart::kTarget, true);
          break;
        case kTargetPlain:
          got = DirectionPartName(c.key, DirectionPart::kTarget, false);
          break;
        case kDirectionTarget:
          // Takes the whole direction although only the target is named, because the source
          // decides whether "through Japanese" is added.
          got = DirectionTargetName(c.key, true);
          break;
        case kDirection:
          // The split is at the first " to ", so "English to Japanese to Korean" has the target
          // "Japanese to Korean", which is no known language and is shown as it stands. Without "
          // to ", as in "English-to-Japanese", the answer is empty.
          got = DirectionDisplayName(c.key);
          break;
      }
      // The pointer difference is the row's position in the table, which identifies the failing
      // row because the loop has no counter.
      EXPECT_EQ(got, *expected[index]) << "case " << &c - cases << ", UI language " << index;
    }
  }
}

// Index 5 is no UI language, yet it must select the Spanish column and not read past the three
// names. With kNone the name has no "from" or "to" word, but a requested mnemonic is still added,
// as in "(&F)" for French.
TEST_F(UiLanguageNamesTest, AnyOtherIndexAnswersInSpanishAndNoPartHasNoWord) {
  Use(5);
  EXPECT_EQ(LanguageDisplayName(u"German"), u"Alemán");
  EXPECT_EQ(CodePageDisplayName(u"437"), u"437  Estados Unidos (MS-DOS)");
  Use(kUiJapanese);
  EXPECT_EQ(DirectionPartName(u"French", DirectionPart::kNone, true), u"フランス語(&F)");
  Use(kUiEnglish);
  EXPECT_EQ(DirectionPartName(u"French", DirectionPart::kNone, false), u"French");
}

// Logs the old and new index of each call together with what GetIndex returns at that moment, so
// one string shows both the order of the calls and when the change took effect.
class RecordingListener : public UiLanguageSetting::Listener {
 public:
  // Here "at" must still show the old index, as in "changing 0>1 at 0".
  void OnChanging(int old_index, int new_index) override {
    log += "changing " + std::to_string(old_index) + ">" + std::to_string(new_index) + " at " +
           std::to_string(GetUiLanguageSetting().GetIndex()) + ";";
  }
  // By now the setting has moved on, as in "changed 0>1 at 1".
  void OnChanged(int old_index, int new_index) override {
    log += "changed " + std::to_string(old_index) + ">" + std::to_string(new_index) + " at " +
           std::to_string(GetUiLanguageSetting().GetIndex()) + ";";
  }
  std::string log;
};

// The listeners are locals registered by address, so both must be removed before the test body
// ends; TearDown sets the index again and would otherwise call destroyed objects. The expected
// logs also need English as the starting index, which the TearDown of earlier tests restores.
TEST_F(UiLanguageNamesTest, ListenersHearBeforeAndAfterTheIndexChanges) {
  RecordingListener first, second;
  GetUiLanguageSetting().AddListener(&first);
  GetUiLanguageSetting().AddListener(&second);
  Use(kUiJapanese);
  GetUiLanguageSetting().RemoveListener(&first);
  // Only the second listener is still registered, so the step from 1 to 2 appears in its log
  // alone.
  Use(kUiSpanish);
  GetUiLanguageSetting().RemoveListener(&second);
  GetUiLanguageSetting().RemoveListener(&second);  // absent: ignored
  EXPECT_EQ(first.log, "changing 0>1 at 0;changed 0>1 at 1;");
  EXPECT_EQ(second.log, "changing 0>1 at 0;changed 0>1 at 1;changing 1>2 at 1;changed 1>2 at 2;");
}

}  // namespace
}  // namespace pellam::framework
