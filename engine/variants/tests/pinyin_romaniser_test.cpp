// The romanising build: syllables marked by their tone and final, the
// library's pinyin of a run reformatted, a sentence's Chinese runs and ASCII
// text put together, and the whole sentence step over the real and the
// scripted library.
#include "engine/variants/pinyin_romaniser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/translation_preferences.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_profiles.h"
#include "platform/text/utf.h"

namespace pellam::variants {
namespace {

using engine::CxXEngineLock;

TEST(PinyinRomaniserTest, SyllablesAreMarkedByToneAndFinal) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"zhong", u"zhōng"},  // no digit: tone 1
      {u"zhong4", u"zhòng"},
      {u"ma5", u"ma"},   // neutral: unmarked
      {u"nyu3", u"nǚ"},  // "yu" is one marked ü
      {u"lyu4", u"lǜ"},
      {u"lve4", u"lve"},  // "ve" is no final
      {u"xian3", u"xiǎn"},
      {u"hao3", u"hǎo"},
      {u"gui4", u"guì"},  // the mark on the second vowel
      {u"liu2", u"liú"},
      {u"xiong2", u"xióng"},
      {u"yue4", u"yuè"},
      {u"er2", u"ér"},  // no initial
      {u"ai4", u"ài"},
      {u"shi4", u"shì"},         // "sh" before "s"
      {u"chuang1", u"chuang1"},  // a "1" stays: the rest is no final
      {u"m2", u"m"},             // no final at all
      {u"", u""},
  };
  for (const auto& [syllable, marked] : cases) {
    EXPECT_EQ(MarkPinyinTones(syllable), marked) << ToUtf8(syllable);
  }
}

TEST(PinyinRomaniserTest, TheLibrarysPinyinIsReformatted) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"zhong guo2", u"zhōng guó "},
      {u"Xian3", u"xiǎn "},  // lower-cased first
      {u"ni3 hao3。", u"nǐ hǎo。"},
      {u"ren2(ren2)", u"rén(rén )"},
      {u"a[ba2]", u"ā[bá ]"},
      {u"ni3)", u"nǐ )"},
      {u"", u""},
  };
  for (const auto& [pinyin, text] : cases) {
    EXPECT_EQ(RomaniseRun(pinyin), text) << ToUtf8(pinyin);
  }
}

// Each record of a romanisation as "source>target" of the two texts' units.
std::vector<std::string> Records(std::u16string_view sentence, const Romanisation& romanised) {
  std::vector<std::string> shown;
  for (const engine::WordAlignment& word : romanised.words) {
    EXPECT_EQ(word.source_ranges().size(), 1u);
    EXPECT_EQ(word.target_ranges().size(), 1u);
    const engine::TextRange s = word.source_ranges()[0];
    const engine::TextRange t = word.target_ranges()[0];
    shown.push_back(ToUtf8(sentence.substr(s.start, s.length)) + ">" +
                    ToUtf8(std::u16string_view(romanised.text).substr(t.start, t.length)));
  }
  return shown;
}

TEST(PinyinRomaniserTest, ChineseRunsAndAsciiTextMeetWithOneSpaceAndMapToTheirSource) {
  // The library's pinyin of a run: "zhong guo2" for 中国, brackets for 行,
  // nothing for 错.
  const auto pinyin_of = [](std::u16string_view run) -> std::optional<std::u16string> {
    if (run.find(u'错') != std::u16string_view::npos) return std::nullopt;
    std::u16string pinyin;
    for (const char16_t c : run) {
      if (!pinyin.empty() && c != u'。') pinyin += u' ';
      pinyin += c == u'中' ? u"zhong" : c == u'国' ? u"guo2" : c == u'行' ? u"xing2(hang2)"
                : c == u'人'   ? u"ren2"
                               : std::u16string(1, c);
    }
    return pinyin;
  };
  const struct {
    std::u16string_view sentence;
    std::u16string_view text;
    std::vector<std::string> records;
  } cases[] = {
      {u"中国ABC 123人", u"zhōng guó  ABC 123 rén  ",
       {"中>zhōng", "国>guó", "ABC>ABC", "123>123", "人>rén"}},
      // Spaces outside ASCII text are dropped.
      {u"中 国", u"zhōng guó  ", {"中>zhōng", "国>guó"}},
      {u"中国。", u"zhōng guó。 ", {"中>zhōng", "国>guó", "。>。"}},
      {u"ABC", u"ABC ", {"ABC>ABC"}},
      {u"A中", u"A zhōng  ", {"A>A", "中>zhōng"}},
      {u" ", u" ", {}},
      // A run whose pinyin tells no unit's place maps whole.
      {u"中行", u"zhōng xíng(háng ) ", {"中行>zhōng xíng(háng )"}},
      // A run the library fails on: one "?" per unit.
      {u"A错错", u"A ?? ", {"A>A", "错>?", "错>?"}},
  };
  for (const auto& c : cases) {
    const Romanisation romanised = RomaniseSentence(c.sentence, pinyin_of);
    EXPECT_EQ(romanised.text, c.text) << ToUtf8(c.sentence);
    EXPECT_EQ(Records(c.sentence, romanised), c.records) << ToUtf8(c.sentence);
  }
}

class RomanisingBuildTest : public ::testing::Test {
 protected:
  void Serve(const EngineProfile& profile, const std::filesystem::path& folder) {
    engine::DestroyGlobalEngines();
    engine::SetEngineProgramFolder(folder);
    engine::ConfigureEngineLock(profile, RomanisePinyin());
  }
  void TearDown() override {
    engine::DestroyGlobalEngines();
    engine::ConfigureEngineLock(JCtEngineProfile(), engine::OpenMainEngineAndConverters());
  }

  static std::u16string Romanise(std::u16string_view sentence, std::u16string_view detect = u"0",
                                 std::u16string_view learning = u"") {
    auto style = MakeComObject<engine::TranslationPreferences>(CsEEngineProfile(), PELLAM_BIN_DIR);
    style->put_Preference(Bstr(u"AutoDetectDialect").Get(), Bstr(detect).Get());
    style->put_Preference(Bstr(u"UseLearningFolder").Get(), Bstr(learning).Get());
    std::u16string translation;
    engine::WordAlignments words;
    EXPECT_EQ(
        CxXEngineLock::TranslateOneSentence(static_cast<ITranslationPreferences2*>(style.Get()),
                                            sentence, translation, u"", words),
        nullptr);
    // One record per syllable and per ASCII word, at most.
    EXPECT_LE(words.size(), sentence.size());
    return translation;
  }
};

TEST_F(RomanisingBuildTest, MixedSentencesBecomeTonedPinyin) {
  Serve(CsEEngineProfile(), PELLAM_BIN_DIR);
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"中国ABC 123人", u"zhōng guó  ABC 123 rén  "},
      {u"你好。", u"nǐ hǎo。 "},
      {u"女人", u"nǚ rén  "},
      {u"绿茶", u"lǜ chá  "},
      {u"我們", u"wǒ men  "},  // Traditional is made Simplified first
      {u"", u""},
      {std::u16string(601, u'中'), std::u16string(601, u'中')},  // too long: unchanged
  };
  for (const auto& [sentence, pinyin] : cases) {
    EXPECT_EQ(Romanise(sentence), pinyin) << ToUtf8(sentence);
  }
  EXPECT_EQ(Romanise(u"我們", u"1"), u"wǒ men  ");
  // A style that names a learning folder gives the library an empty one.
  EXPECT_EQ(Romanise(u"你好。", u"0", u"Learning"), u"nǐ hǎo。 ");
}

TEST_F(RomanisingBuildTest, ARunTheLibraryFailsOnBecomesQuestionMarks) {
  static EngineProfile profile = [] {
    EngineProfile scripted = CsEEngineProfile();
    scripted.engine_folder = "JapaneseSChinese";
    scripted.engine_library = "JpnSChSDK.dll";
    return scripted;
  }();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "romanising-scripted";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::create_directory_symlink(
      std::filesystem::path(FAKE_ENGINES_DIR) / "scripted" / "JapaneseSChinese",
      folder / "JapaneseSChinese");
  for (const char* script : {"SChineseTChinese", "TChineseSChinese"}) {
    std::filesystem::create_directory_symlink(std::filesystem::path(PELLAM_BIN_DIR) / script,
                                              folder / script);
  }
  Serve(profile, folder);
  EXPECT_EQ(Romanise(u"中国ABC 123错错"), u"xiǎn xiǎn  ABC 123 ?? ");
}

}  // namespace
}  // namespace pellam::variants
