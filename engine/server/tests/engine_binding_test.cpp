/*
 * Exercises the engine lock, its wrapper and its script converters in process. A guard,
 * CxXEngineLock, opens an engine instance for a style under a key, works on it and closes it when
 * the outermost guard of that style ends, unless a Hold keeps it open. The fixture's
 * UseProgramFolder decides which libraries are loaded, so it runs before the first guard of a
 * test. The cases move from the program's own folder to fake libraries that fail to load or open,
 * then to a scripted library that counts its opens. The last group replaces the opening itself and
 * compares the recorded sequence of open and close calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "common/errors/exception_report.h"
#include "common/languages/chinese_script.h"
#include "common/paths/user_data_paths.h"
#include "common/testing/recording_error_sink.h"
#include "engine/server/binding/cached_preferences.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/tests/engine_binding_fixture.h"
#include "engine/server/tests/test_profiles.h"
#include "platform/com/bstr.h"
#include "platform/fs/library.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;
using testing::RecordingErrorSink;

// --- The wrapper and the lock over the stand-in libraries -------------------

TEST_F(EngineBindingTest, StyleDictionariesOpenAndUserWordsRoundTrip) {
  UseProgramFolder(PELLAM_BIN_DIR);
  // The dictionaries get their numbers from their place in this list, user 0 and system 1. The
  // second argument is the learning reference, which has the base name of the user dictionary and
  // so shares its folder.
  const auto style =
      Style({u"file:///User.zdujct", u"file:///System.sdjct"}, u"file:///User.lrnjct");
  CxXEngineLock guard(style.Get());
  const fs::path user_folder = fs::path(GetUserDataFolder("JCtTranslation")) / "User";
  // Nothing in the test creates this folder: it has to come from opening the guard on a style that
  // names User.zdujct.
  EXPECT_TRUE(fs::is_directory(user_folder));

  EXPECT_TRUE(guard.GetEntryDetails().empty());  // only the marker word is there
  // The translation field holds two alternatives for one part of speech, split by a single
  // semicolon. The part of speech is given by name, with its numeric code left at 0.
  const UDWordEntry word{u"猫又", u"ねこまた", 0, u"妖猫;猫妖", u"Noun"};
  ASSERT_TRUE(guard.AddWord(word));
  const std::vector<UDWordEntry> found = guard.LookupDictionary(u"猫又", true);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].headword, u"猫又");
  EXPECT_EQ(found[0].reading, u"ねこまた");
  // AddWord was handed 0 in this field, so the 1 shows that the code is not simply the stored
  // input coming back.
  EXPECT_EQ(found[0].pos_code, 1);

  const std::vector<UDWordEntry> walked = guard.GetEntryDetails();
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].headword, u"猫又");
  EXPECT_EQ(walked[0].pos_names, u"Noun");
  EXPECT_EQ(walked[0].translation, u"妖貓;貓妖");  // stored Simplified, shown Traditional

  // Deletion takes the entry as it was added, with the Simplified translation and code 0, not the
  // form that GetEntryDetails returns.
  ASSERT_TRUE(guard.DeleteWord(word));
  EXPECT_TRUE(guard.GetEntryDetails().empty());
  // A second deletion of the same word reports false instead of throwing, so callers can tell
  // "removed" from "was not there".
  EXPECT_FALSE(guard.DeleteWord(word));
}

TEST_F(EngineBindingTest, UserWordKeepsMoreThanThreePartsOfSpeech) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({u"file:///User.zdujct", u"file:///System.sdjct"});
  CxXEngineLock guard(style.Get());
  // One translation group per part of speech.
  const UDWordEntry word{u"走り", u"はしり", 0, u"跑;;跑步;;快;;快速",
                         u"Noun;;Verb;;Adjective;;Adverb"};
  // Double semicolons separate the groups: 跑 goes with Noun, 跑步 with Verb, 快 with Adjective and 快速
  // with Adverb. The two fields have to hold the same number of groups.
  ASSERT_TRUE(guard.AddWord(word));
  const std::vector<UDWordEntry> walked = guard.GetEntryDetails();
  ASSERT_EQ(walked.size(), 1u);
  // Comparing the whole string checks the order of the four names as well as their presence.
  EXPECT_EQ(walked[0].pos_names, u"Noun;;Verb;;Adjective;;Adverb");
}

TEST_F(EngineBindingTest, SentenceThroughTheLibraryComesWithShiftedWordRecords) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({u"file:///User.zdujct", u"file:///System.sdjct"});
  std::u16string translation;
  WordAlignments words;
  // TranslateOneSentence is static and hands a failure back as an exception_ptr, so null means
  // success. The prefix of three blanks counts in the positions of the records but is not part of
  // the returned translation.
  EXPECT_EQ(CxXEngineLock::TranslateOneSentence(style.Get(), u"私たち", translation, u"   ", words),
            nullptr);
  EXPECT_EQ(translation, u"我們");
  ASSERT_EQ(words.size(), 1u);
  // Source and target start at 0 in the sentence and move by the prefix to 3; the lengths stay 3
  // for 私たち and 2 for 我們.
  EXPECT_EQ(words[0].source_ranges(), (std::vector<TextRange>{{3, 3}}));
  EXPECT_EQ(words[0].target_ranges(), (std::vector<TextRange>{{3, 2}}));
  EXPECT_EQ(words[0].GetDictID(), 1);  // the style's first system dictionary
  EXPECT_EQ(words[0].GetSourcePOS(), 1);
}

// The library reads NUL-terminated text: each run between units it cannot
// take is translated on its own, the units stay in place, and the runs'
// word records are moved to where the runs stand.
TEST_F(EngineBindingTest, UnitsTheLibraryCannotTakeStayInPlaceBetweenTranslatedRuns) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({u"file:///User.zdujct", u"file:///System.sdjct"});
  // A NUL, a control character and a low surrogate without its partner.
  for (const char16_t unit : {u'\0', u'\x01', u'\xDC00'}) {
    SCOPED_TRACE(static_cast<int>(unit));
    std::u16string translation;
    WordAlignments words;
    // The count constructor is what gets the NUL into the sentence: appended as a string literal
    // it would end the text and add nothing.
    const std::u16string sentence = u"私たち" + std::u16string(1, unit) + u"私たち";
    EXPECT_EQ(CxXEngineLock::TranslateOneSentence(style.Get(), sentence, translation, u"  ", words),
              nullptr);
    EXPECT_EQ(translation, u"我們" + std::u16string(1, unit) + u"我們");
    ASSERT_EQ(words.size(), 2u);
    // With the prefix of 2, the first run starts at 2 on both sides. The second starts at source 4
    // (three units and the separator) and target 3 (two units and the separator), giving 6 and 5.
    EXPECT_EQ(words[0].source_ranges(), (std::vector<TextRange>{{2, 3}}));
    EXPECT_EQ(words[0].target_ranges(), (std::vector<TextRange>{{2, 2}}));
    EXPECT_EQ(words[1].source_ranges(), (std::vector<TextRange>{{6, 3}}));
    EXPECT_EQ(words[1].target_ranges(), (std::vector<TextRange>{{5, 2}}));
  }
}

TEST_F(EngineBindingTest, TextTheLibraryPassesThroughComesWithWordRecordsOfItsOwn) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({u"file:///User.zdujct", u"file:///System.sdjct"});
  std::u16string translation;
  WordAlignments words;
  // Seven source units become six: 私たち shrinks to 我們, so the copied parts stand one unit further
  // left in the translation than in the source.
  EXPECT_EQ(
      CxXEngineLock::TranslateOneSentence(style.Get(), u"私たち OK.", translation, u"  ", words),
      nullptr);
  EXPECT_EQ(translation, u"我們 OK.");
  struct Expected {
    TextRange source, target;
    int32_t pos;
  };
  // Shifted by the prefix; the passed-through words, the blank among them,
  // map onto their copies, under the system dictionary without a part of
  // speech.
  const Expected expected[] = {
      {{2, 3}, {2, 2}, 1}, {{5, 1}, {4, 1}, 0}, {{6, 2}, {5, 2}, 0}, {{8, 1}, {7, 1}, 0}};
  // The loop indexes the expected table by the records' count, so a difference in size has to stop
  // the test here.
  ASSERT_EQ(words.size(), std::size(expected));
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(words[i].source_ranges(), (std::vector<TextRange>{expected[i].source}));
    EXPECT_EQ(words[i].target_ranges(), (std::vector<TextRange>{expected[i].target}));
    EXPECT_EQ(words[i].GetDictID(), 1);
    EXPECT_EQ(words[i].GetSourcePOS(), expected[i].pos);
  }
}

TEST_F(EngineBindingTest, ScriptConversion) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({});
  CxXEngineLock guard(style.Get());
  // 950 asks for Traditional and 936 for Simplified, as the results show; letters, digits and
  // blanks come through unchanged.
  EXPECT_EQ(guard.ConvertScript(u"我们的书 abc 12", 950), u"我們的書 abc 12");
  EXPECT_EQ(guard.ConvertScript(u"我們的書", 936), u"我们的书");
  EXPECT_EQ(guard.ConvertScript(u"我们のこと", 950), u"我们のこと");  // kana: left alone
}

// The script libraries' conversion of `unit` by the per-unit rule: a unit of
// the target script stays, one of the other script is converted, one of
// neither keeps its conversion when converting back gives it again.
std::u16string ConvertUnitByLibrary(char16_t unit, uint32_t target, CxXConverterEngine& to,
                                    CxXConverterEngine& back, uint32_t key) {
  const std::u16string_view text(&unit, 1);
  // A class of 0 stands for text that belongs to neither script in particular; other values are
  // comparable with the target constants.
  const UINT script = ClassifyChineseScript(text);
  if (script != 0 && script == target) return std::u16string(text);
  std::u16string converted = to.ConvertSentence(key, text, false);
  // A unit classed as the other script takes its conversion unconditionally. For class 0 the way
  // back decides: if A becomes B and B becomes A again, B is returned, but if B leads to some C, A
  // is kept, since the conversion would lose which unit it came from.
  if (script != 0 || back.ConvertSentence(key, converted, false) == text) return converted;
  return std::u16string(text);
}

TEST_F(EngineBindingTest, ScriptConversionOfEveryCjkUnitEqualsTheLibrarysOneByOne) {
  UseProgramFolder(PELLAM_BIN_DIR);
  // ASCII, punctuation, the CJK blocks of the BMP (radicals to compatibility
  // ideographs) and the half- and full-width forms; the kana of 3041-30FE
  // leave a whole text alone.
  std::u16string units;
  // Both ends of a pair belong to the range. No pair reaches into the surrogates D800 to DFFF, so
  // each unit is a complete character by itself and can be converted alone.
  const std::pair<char16_t, char16_t> ranges[] = {
      {0x20, 0x7E},     {0x2000, 0x206F}, {0x2E80, 0x2FDF}, {0x3000, 0x3040}, {0x30FF, 0x33FF},
      {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF01, 0xFFEF}};
  for (const auto& [first, last] : ranges) {
    // The counter is wider than a UTF-16 unit, so it could step past a range ending at FFFF
    // instead of wrapping to 0. The first range, 0x20 to 0x7E, adds 95 units.
    for (char32_t u = first; u <= last; ++u) units.push_back(static_cast<char16_t>(u));
  }
  const uint32_t targets[] = {kTraditionalChinese, kSimplifiedChinese};
  // Shares its index with targets: converted[0] is the Traditional result, converted[1] the
  // Simplified one. It lives outside the block below because the comparison comes after the guard
  // is gone.
  std::u16string converted[2];
  {
    const auto style = Style({});
    CxXEngineLock guard(style.Get());
    for (int t = 0; t < 2; ++t) {
      converted[t] = guard.ConvertScript(units, targets[t]);
      // The same text is converted a second time under the same guard; a repeated request has to
      // give what the first one gave.
      EXPECT_EQ(guard.ConvertScript(units, targets[t]), converted[t]) << "from the table";
    }
  }
  // The guard's scope has ended by now, so no guard still depends on the engines being destroyed.
  // The converters below then open the libraries directly.
  DestroyGlobalEngines();  // the libraries, one session at a time

  // One value serves both converters, and the same key has to go to OpenEngine, ConvertSentence
  // and CloseEngine. It is freely chosen.
  constexpr uint32_t kKey = 4242;
  CxXConverterEngine to_traditional(CxXConverterEngine::kSimplifiedToTraditional, PELLAM_BIN_DIR);
  CxXConverterEngine to_simplified(CxXConverterEngine::kTraditionalToSimplified, PELLAM_BIN_DIR);
  to_traditional.OpenEngine(kKey);
  to_simplified.OpenEngine(kKey);
  for (int t = 0; t < 2; ++t) {
    // The pair swaps with the direction: toward Traditional, the Simplified converter is the one
    // that checks the way back.
    CxXConverterEngine& to = targets[t] == kTraditionalChinese ? to_traditional : to_simplified;
    CxXConverterEngine& back = targets[t] == kTraditionalChinese ? to_simplified : to_traditional;
    std::u16string expected;
    // The reference is built from single units, whereas the lock was given the whole text at once.
    // Equality therefore also shows that neighbouring units do not influence each other's result
    // there.
    for (const char16_t unit : units) {
      expected += ConvertUnitByLibrary(unit, targets[t], to, back, kKey);
    }
    EXPECT_EQ(converted[t], expected) << "toward " << targets[t];
  }
  to_traditional.CloseEngine(kKey);
  to_simplified.CloseEngine(kKey);
}

TEST_F(EngineBindingTest, DeletingDataFolderFilesRefusesFolderEscapes) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const fs::path data = GetUserDataFolder("JCtTranslation");
  const fs::path user = data / "Mine";
  // The subfolder is there to show that deletion removes files of the folder but leaves folders in
  // it.
  fs::create_directories(user / "keep");
  std::ofstream(user / "a.txt") << "a";
  // This file lies directly in the data folder and would be lost if a reference were resolved to
  // that folder itself.
  std::ofstream(data / "outside.txt") << "o";
  const auto style = Style({});
  CxXEngineLock guard(style.Get());
  // These references leave no usable folder name: empty, the current or parent folder, an
  // extension without a name, and a path ending in its separator.
  for (const char16_t* reference : {u"", u"file:///.", u"file:///..", u"file:///.zdujct", u"x/"}) {
    guard.DeleteDataFolderFiles(reference);
  }
  EXPECT_TRUE(fs::exists(data / "outside.txt"));
  // Refused references must not fall back to some other dictionary's folder either.
  EXPECT_TRUE(fs::exists(user / "a.txt"));
  // The base name Mine selects the folder to empty: a.txt goes, while the subfolder and the file
  // one level up stay.
  guard.DeleteDataFolderFiles(u"file:///Mine.zdujct");
  EXPECT_FALSE(fs::exists(user / "a.txt"));
  EXPECT_TRUE(fs::is_directory(user / "keep"));
  EXPECT_TRUE(fs::exists(data / "outside.txt"));
}

TEST(DictionaryBaseNameTest, NamesAndRefusals) {
  // The name is what follows the last slash or backslash, less its last extension, so a.b.c gives
  // a.b. Names made of dots are refused: for "..." dropping the last extension would leave "..",
  // which still means the parent folder, so looking for exactly "." and ".." in the input would
  // not be enough.
  const std::pair<std::u16string_view, std::optional<std::u16string>> cases[] = {
      {u"file:///User.zdujct", u"User"},
      {u"C:\\dicts\\Tech.tdjct", u"Tech"},
      {u"plain", u"plain"},
      {u"a.b.c", u"a.b"},
      {u"", std::nullopt},
      {u"file:///", std::nullopt},
      {u"file:///.", std::nullopt},
      {u"file:///..", std::nullopt},
      {u"..\\..", std::nullopt},
      {u"file:///...", std::nullopt},
      {u".zdujct", std::nullopt}};
  for (const auto& [reference, name] : cases) {
    // The references are plain ASCII, so narrowing them unit by unit for the failure message loses
    // nothing.
    EXPECT_EQ(DictionaryBaseName(reference), name)
        << std::string(reference.begin(), reference.end());
  }
}

// --- Failures of loading and opening -----------------------------------------

TEST_F(EngineBindingTest, MissingExportIsErrorTwentyTwo) {
  // The fake library can be found but lacks an export the wrapper needs, so the failure comes from
  // resolving names and not from finding the file.
  UseProgramFolder(ProgramFolder("missing", FakeEngine("missing_export")));
  const auto style = Style({});
  const auto sink = MakeComObject<RecordingErrorSink>();
  try {
    CxXEngineLock guard(style.Get());
    FAIL() << "a library without all its exports was used";
  } catch (const EngineDLLNotFound&) {
    // Called inside the handler because it reports the exception being handled; after the catch
    // block there would be none.
    ReportCurrentException(sink.Get());
  }
  ASSERT_EQ(sink->reports().size(), 1u);
  EXPECT_EQ(sink->reports()[0].severity, 3);
  EXPECT_EQ(sink->reports()[0].code, 22);
  // A later guard tries again rather than using a half-made engine.
  EXPECT_THROW(CxXEngineLock{style.Get()}, EngineDLLNotFound);
}

TEST_F(EngineBindingTest, MissingLibraryIsErrorTwentyTwo) {
  // Here the library cannot be loaded at all. Callers meet the same exception type as for a
  // missing export and need one handler for both.
  UseProgramFolder(ProgramFolder("absent", FakeEngine("absent")));
  const auto style = Style({});
  EXPECT_THROW(CxXEngineLock{style.Get()}, EngineDLLNotFound);
}

TEST_F(EngineBindingTest, FailingOpenIsErrorTwentyThreeWithItsLocation) {
  // This library loads with its exports in place and fails when the engine is opened, which gives
  // a different exception type and report code 23 instead of 22.
  UseProgramFolder(ProgramFolder("failing", FakeEngine("failing_open")));
  const auto style = Style({});
  const auto sink = MakeComObject<RecordingErrorSink>();
  try {
    CxXEngineLock guard(style.Get());
    FAIL() << "a failing open was taken as success";
  } catch (const EngineError& e) {
    // The two values come back in the report's argument as "(0x1) CxXWrapper : 673": the code in
    // hexadecimal, the location in decimal.
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(e.location(), 673);
    ReportCurrentException(sink.Get());
  }
  ASSERT_EQ(sink->reports().size(), 1u);
  EXPECT_EQ(sink->reports()[0].code, 23);
  // The type tag is checked before bstrVal is read, since a VARIANT is a union and another type
  // would make the pointer meaningless.
  ASSERT_EQ(sink->reports()[0].arguments[0].get()->vt, VT_BSTR);
  EXPECT_EQ(BstrView(sink->reports()[0].arguments[0].get()->bstrVal), u"(0x1) CxXWrapper : 673");
  // The lock was left: another guard can be tried on this thread and others.
  EXPECT_THROW(CxXEngineLock{style.Get()}, EngineError);
}

TEST_F(EngineBindingTest, DictionaryFoldersOfAStyle) {
  const fs::path program = ProgramFolder("folders", FakeEngine("scripted"));
  const fs::path engine = program / "JapaneseSChinese";
  // These are the folders that exist on disk; a map row that names another one has nothing to
  // point to.
  for (const char* folder : {"Computer", "Finance", "Medical"})
    fs::create_directory(engine / folder);
  std::ofstream(program / "TechDictsMapJCt.hninf")
      << "Computer\tfile:///Tech.tdjct\r\n"
      << "Missing\tfile:///Tech.tdjct\r\n"
      << "Medical\tfile:///TECH.tdjct\r\n"
      << "file:///Finance.tdjct\tfile:///Tech.tdjct\r\n"
      << "COMPUTER\tfile:///Upper.tdjct\r\n";
  // The wrapper is used directly, without a guard, because these calls work out folders and need
  // no open instance.
  CxXEngineWrapper wrapper(JCtEngineProfile(), program);
  EXPECT_EQ(
      wrapper.TechnicalDictionaryFolders(u"file:///Tech.tdjct"),
      (std::vector<std::string>{(engine / "Computer").string(), (engine / "Finance").string()}));
  EXPECT_TRUE(wrapper.TechnicalDictionaryFolders(u"file:///Other.tdjct").empty());
  EXPECT_EQ(wrapper.TechnicalDictionaryFolders(u"file:///Upper.tdjct"),
            std::vector<std::string>{(engine / "Computer").string()})
      << "a folder named in another case is the folder on disk";

  const std::string user = wrapper.UserDictionaryFolder(u"file:///User.zdujct");
  EXPECT_EQ(fs::path(user), fs::path(GetUserDataFolder("JCtTranslation")) / "User");
  EXPECT_TRUE(fs::is_directory(user));
  EXPECT_EQ(wrapper.UserDictionaryFolder(u"file:///USER.zdujct"), user)
      << "the user's folder under another case, not a second one";
  // The learning reference has the base name User as well, so both kinds of data share one folder;
  // this call returns the path as UTF-16.
  EXPECT_EQ(wrapper.LearningFolder(u"file:///User.lrnjct"), fs::path(user).u16string());
  // A reference without a usable name gives an empty path, which callers have to tell apart from a
  // folder.
  EXPECT_TRUE(wrapper.UserDictionaryFolder(u"file:///..").empty());
}

// --- Sentence translation over the scripted library --------------------------

class ScriptedEngineTest : public EngineBindingTest {
 protected:
  void SetUp() override {
    UseProgramFolder(ProgramFolder("scripted", FakeEngine("scripted")));
    // A handle of the test's own on the scripted library, kept in the fixture because open_count_
    // points to code inside it.
    library_.emplace(FakeEngine("scripted") / "JpnSChSDK.dll");
    open_count_ = library_->Get<int32_t (*)(uint32_t)>("FakeOpenCount");
  }
  std::optional<Library> library_;
  // Takes an instance key and returns how often that key is open: 1 while a guard holds it, 0
  // after the outermost guard has closed it.
  int32_t (*open_count_)(uint32_t) = nullptr;
};

TEST_F(ScriptedEngineTest, PassThroughRulesAndWordRecords) {
  // Kinds of the style: user, system. Unit i of a sentence has kind 1 + i % 4.
  const auto style = Style({u"u.zdujct", u"s.sdjct"});
  struct Case {
    const char* name;
    std::u16string sentence;
    std::u16string prefix;
    std::u16string translation;
    std::vector<std::pair<int32_t, int32_t>> records;  // (source start, dictionary id)
    bool fails = false;
  };
  // The longest sentence the library is given; one unit more is returned as it came, without
  // records and without an error.
  const std::u16string six_hundred(600, u'a');
  const std::u16string too_long(601, u'a');
  const std::vector<Case> cases{
      {"empty", u"", u"", u"", {}},
      {"over 600 units", too_long, u"", too_long, {}},
      {"kinds map to the style's first dictionary of each kind",
       u"abcd",
       u"",
       u"abcd",
       {{0, 1}, {2, 0}}},
      {"a prefix shifts every position", u"abcd", u"   ", u"abcd", {{3, 1}, {5, 0}}},
      {"a record beyond the texts is dropped", u"a#", u"", u"a#", {{0, 1}}},
      {"a failing sentence passes through", u"ab!", u"", u"ab!", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string translation;
    // The list starts with one record to show that translation appends to it; results are
    // therefore read from index 1, and the expected size is one larger.
    WordAlignments words{WordAlignment({{0, 0}}, {{0, 0}}, nullptr)};  // kept
    const std::exception_ptr failure =
        CxXEngineLock::TranslateOneSentence(style.Get(), c.sentence, translation, c.prefix, words);
    // Passing through and failing are separate outcomes: the 601-unit text returns null, "ab!"
    // returns an exception, and both give the source text back.
    EXPECT_EQ(failure != nullptr, c.fails);
    EXPECT_EQ(translation, c.translation);
    ASSERT_EQ(words.size(), c.records.size() + 1);
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const WordAlignment& word = words[i + 1];
      const int32_t start = c.records[i].first;
      EXPECT_EQ(word.source_ranges(), (std::vector<TextRange>{{start, 1}}));
      EXPECT_EQ(word.target_ranges(), (std::vector<TextRange>{{start, 1}}));
      EXPECT_EQ(word.GetDictID(), c.records[i].second);
      // The scripted library reports a unit's index as its part of speech. Behind a prefix of 3,
      // the record at 5 therefore still carries 2: positions are shifted, attributes are not.
      EXPECT_EQ(word.GetSourcePOS(), start - static_cast<int32_t>(c.prefix.size()));
    }
  }
  std::u16string translation;
  WordAlignments words;
  // The scripted translation equals its source, so the text alone would not show whether 600 units
  // were translated or passed through. The records do.
  EXPECT_EQ(CxXEngineLock::TranslateOneSentence(style.Get(), six_hundred, translation, u"", words),
            nullptr);
  // Translated: of the first 256 records, those of kinds 1 and 3 are kept.
  EXPECT_EQ(words.size(), 128u);
}

TEST_F(ScriptedEngineTest, FailureIsReportedAsAnEngineError) {
  const auto style = Style({});
  std::u16string translation;
  WordAlignments words;
  const std::exception_ptr failure =
      CxXEngineLock::TranslateOneSentence(style.Get(), u"x!", translation, u"", words);
  ASSERT_NE(failure, nullptr);
  const auto sink = MakeComObject<RecordingErrorSink>();
  try {
    // The failure arrives as a stored pointer, so it is thrown again to become the current
    // exception that the report reads.
    std::rethrow_exception(failure);
  } catch (...) {
    ReportCurrentException(sink.Get());
  }
  ASSERT_EQ(sink->reports().size(), 1u);
  EXPECT_EQ(sink->reports()[0].code, 23);
}

TEST_F(ScriptedEngineTest, KeysAreUniqueAndNestedGuardsCloseAtTheOutermost) {
  const auto first = Style({u"s.sdjct"});
  const auto second = Style({u"u.zdujct"});
  // Declared outside the block so that the open count can still be asked for after the outer guard
  // is gone.
  uint32_t key = 0;
  {
    CxXEngineLock outer(first.Get());
    key = outer.key();
    EXPECT_NE(key, 0u);
    {
      CxXEngineLock inner(first.Get());
      // A nested guard on the same style object joins the open instance; a different style object
      // gets a key and an instance of its own.
      EXPECT_EQ(inner.key(), key);
      CxXEngineLock other(second.Get());
      EXPECT_NE(other.key(), key);
      EXPECT_NE(other.key(), 0u);
      EXPECT_EQ(open_count_(other.key()), 1);
    }
    EXPECT_EQ(open_count_(key), 1);  // still open for the outer guard
    // The outer style is back: kind 1 maps to the style's first dictionary.
    std::u16string translation;
    WordAlignments words;
    // The unit a has kind 1, which needs a system dictionary. The first style has one at place 0,
    // whereas under the second style, with its user dictionary alone, no record would come back.
    EXPECT_EQ(outer.TranslateWithEngine(u"a", translation, u"", words), nullptr);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].GetDictID(), 0);
  }
  EXPECT_EQ(open_count_(key), 0);
}

TEST_F(ScriptedEngineTest, InnerGuardWithChangedStyleOfTheSameObjectRestoresTheOuter) {
  const auto style = Style({u"s.sdjct"});
  CxXEngineLock outer(style.Get());
  // Changes the object the outer guard was opened with, so the inner guard meets the same object,
  // and the same key, with different contents.
  style->values[u"Dictionary_0"] = u"u.zdujct";
  {
    CxXEngineLock inner(style.Get());
    EXPECT_EQ(inner.key(), outer.key());
    std::u16string translation;
    WordAlignments words;
    (void)inner.TranslateWithEngine(u"abc", translation, u"", words);
    ASSERT_EQ(words.size(), 1u);  // only the unit of kind 3 (the user dictionary)
    EXPECT_EQ(words[0].source_ranges()[0].start, 2);
  }
  // The count is 1, not 2: the reopening for the inner guard and the return to the outer style
  // were balanced by closes.
  EXPECT_EQ(open_count_(outer.key()), 1);
  std::u16string translation;
  WordAlignments words;
  (void)outer.TranslateWithEngine(u"abc", translation, u"", words);
  ASSERT_EQ(words.size(), 1u);  // the system dictionary again
  EXPECT_EQ(words[0].source_ranges()[0].start, 0);
}

TEST_F(ScriptedEngineTest, NullPreferencesUseKeyZero) {
  CxXEngineLock guard(nullptr);
  // Guards on real styles got keys other than 0, so 0 remains distinct for the case without
  // preferences.
  EXPECT_EQ(guard.key(), 0u);
  std::u16string translation;
  WordAlignments words;
  EXPECT_EQ(guard.TranslateWithEngine(u"ab", translation, u"", words), nullptr);
  EXPECT_EQ(translation, u"ab");
  EXPECT_TRUE(words.empty());  // no dictionary of any kind in the style
}

// --- A build's own opening ----------------------------------------------------

// The lock configured with a test build: no engine library, no converters,
// two options, and an opening that records its calls.
class BuildOpeningTest : public EngineBindingTest {
 protected:
  // Both callbacks capture this fixture, so the lock may keep them no longer than the fixture
  // lives; TearDown replaces them.
  void SetUp() override {
    UseProgramFolder(PELLAM_BIN_DIR);
    ConfigureEngineLock(
        pellam::testing::OtherTestProfile(),
        {.open =
             [this](EngineObjects& objects, uint32_t key, const CxXEngineLock::Style& style) {
               // True if any of the three engine objects exists. The member starts as true, so a
               // later false also proves that the opening ran.
               objects_seen_ = objects.wrapper || objects.to_traditional || objects.to_simplified;
               calls_.push_back({"open", key, std::u16string(style.option(u"UseLearningFolder")),
                                 std::u16string(style.option(u"OutputFormality"))});
               // Thrown after the call is recorded, so a failed opening still shows in the list.
               if (fail_open_) throw HresultException(E_ACCESSDENIED);
             },
         .close =
             [this](EngineObjects&, uint32_t key, const CxXEngineLock::Style& style) {
               calls_.push_back({"close", key, std::u16string(style.option(u"UseLearningFolder")),
                                 std::u16string(style.option(u"OutputFormality"))});
             }});
  }
  void TearDown() override {
    // The base class cleans up first, then the lock gets the regular profile and opening back for
    // the tests that follow in this process.
    EngineBindingTest::TearDown();
    ConfigureEngineLock(JCtEngineProfile(), OpenMainEngineAndConverters());
  }

  struct Call {
    std::string step;
    uint32_t key;
    std::u16string learning, formality;
    // Lets whole call lists be compared at once, which checks the order, the key and both option
    // values.
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls_;
  bool objects_seen_ = true;
  bool fail_open_ = false;
};

TEST_F(BuildOpeningTest, GuardsOpenAndCloseThroughTheBuildWithItsOptions) {
  const auto style = Style({u"file:///User.zdujct"}, u"file:///L.lrnjct");
  style->values[u"OutputFormality"] = u"Polite";
  uint32_t key = 0;
  {
    CxXEngineLock outer(style.Get());
    key = outer.key();
    EXPECT_FALSE(objects_seen_) << "the build has no engine library and no converters";
    {
      CxXEngineLock inner(style.Get());  // same style: nothing opens again
    }
    // The outer guard is still open with Polite. The next guard finds a changed style under the
    // same key and has to reopen.
    style->values[u"OutputFormality"] = u"Informal";
    {
      CxXEngineLock changed(style.Get());  // reopens, and the outer style comes back after
    }
  }
  const std::u16string l = u"file:///L.lrnjct";
  // The second entry closes with Polite although the object already said Informal: an instance is
  // closed with the style it was opened with. When the changed guard ends, Informal closes and
  // Polite reopens for the outer guard, whose own end adds the sixth entry.
  EXPECT_EQ(calls_, (std::vector<Call>{{"open", key, l, u"Polite"},
                                       {"close", key, l, u"Polite"},
                                       {"open", key, l, u"Informal"},
                                       {"close", key, l, u"Informal"},
                                       {"open", key, l, u"Polite"},
                                       {"close", key, l, u"Polite"}}));
  // ReadStyle looks at the object as it is now, so it gives Informal, with the options in the
  // order the profile lists them.
  EXPECT_EQ(CxXEngineLock::ReadStyle(style.Get()).options,
            (std::vector<std::pair<std::u16string, std::u16string>>{
                {u"UseLearningFolder", l}, {u"OutputFormality", u"Informal"}}));
}

TEST_F(BuildOpeningTest, AHoldKeepsTheInstanceOpenBetweenGuardsUntilItEnds) {
  const auto style = Style({}, u"file:///L.lrnjct");
  style->values[u"OutputFormality"] = u"Polite";
  const std::u16string l = u"file:///L.lrnjct";
  uint32_t key = 0;
  {
    const CxXEngineLock::Hold hold(style.Get());
    EXPECT_TRUE(calls_.empty()) << "a hold alone opens nothing";
    // Three guards come and go one after another; without the hold this would add three pairs of
    // open and close.
    for (int sentence = 0; sentence < 3; ++sentence) {
      CxXEngineLock guard(style.Get());
      key = guard.key();
    }
    EXPECT_EQ(calls_, (std::vector<Call>{{"open", key, l, u"Polite"}}));
    style->values[u"OutputFormality"] = u"Informal";
    { CxXEngineLock changed(style.Get()); }  // a changed style still reopens
  }
  // Unlike with a nested guard, Polite does not come back after the change, because no outer guard
  // waits for it. The Informal instance stays open until the hold ends and closes it.
  EXPECT_EQ(calls_, (std::vector<Call>{{"open", key, l, u"Polite"},
                                       {"close", key, l, u"Polite"},
                                       {"open", key, l, u"Informal"},
                                       {"close", key, l, u"Informal"}}));

  // Once the hold ended, guards close their instance again.
  calls_.clear();
  { CxXEngineLock guard(style.Get()); }
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[1].step, "close");

  // A hold without any guard leaves nothing behind.
  calls_.clear();
  { const CxXEngineLock::Hold hold(style.Get()); }
  EXPECT_TRUE(calls_.empty());
}

TEST_F(BuildOpeningTest, AGuardOutlivingItsHoldClosesTheInstance) {
  const auto style = Style({}, u"file:///L.lrnjct");
  // Held by pointer so that the hold can end while the guard made after it is still alive, the
  // reverse of normal scope order.
  auto hold = std::make_unique<CxXEngineLock::Hold>(style.Get());
  {
    CxXEngineLock guard(style.Get());
    hold.reset();
    // The single entry is the open. With the hold gone, closing becomes the guard's task at the
    // end of its scope.
    ASSERT_EQ(calls_.size(), 1u) << "the guard still uses the instance";
  }
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[1].step, "close");
}

TEST_F(BuildOpeningTest, AFailingOpenClosesTheInstanceAndHoldsNothing) {
  const auto style = Style({}, u"file:///L.lrnjct");
  fail_open_ = true;
  try {
    CxXEngineLock guard(style.Get());
    ADD_FAILURE() << "the guard was made";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_ACCESSDENIED);
  }
  // The throwing open is followed by a close with the same key, so a build's close step has to
  // cope with an instance whose opening did not finish.
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[1].step, "close");
  EXPECT_EQ(calls_[1].key, calls_[0].key);

  // The instance was dropped: the next guard opens afresh.
  fail_open_ = false;
  calls_.clear();
  { CxXEngineLock guard(style.Get()); }
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].step, "open");
  EXPECT_EQ(calls_[1].step, "close");
}

TEST_F(BuildOpeningTest, AJobsCachedStyleIsReadOnceAndAgainAfterAWriteThroughIt) {
  const auto client = Style({}, u"file:///L.lrnjct");
  client->values[u"OutputFormality"] = u"Polite";
  // The guards below are given this wrapper, not the client's object.
  const ComPtr<IDispatch> cached = CachedStyle(client.Get());
  ComPtr<ITranslationPreferences2> writer;
  ASSERT_TRUE(SUCCEEDED(cached.As(&writer)));
  const std::u16string l = u"file:///L.lrnjct";
  uint32_t key = 0;
  {
    const CxXEngineLock::Hold hold(cached.Get());
    for (int sentence = 0; sentence < 3; ++sentence) {
      CxXEngineLock guard(cached.Get());
      key = guard.key();
      EXPECT_EQ(guard.style().option(u"OutputFormality"), u"Polite");
    }
    // The next sentence sees a write made through the job's style.
    ASSERT_EQ(writer->put_Preference(Bstr(u"OutputFormality").Get(), Bstr(u"Informal").Get()),
              S_OK);
    for (int sentence = 0; sentence < 2; ++sentence) {
      CxXEngineLock guard(cached.Get());
      EXPECT_EQ(guard.style().option(u"OutputFormality"), u"Informal");
    }
  }
  // Five guards lead to two openings: three share the Polite instance, the first after the write
  // replaces it, the second reuses that, and the end of the hold closes it.
  EXPECT_EQ(calls_, (std::vector<Call>{{"open", key, l, u"Polite"},
                                       {"close", key, l, u"Polite"},
                                       {"open", key, l, u"Informal"},
                                       {"close", key, l, u"Informal"}}));
}

}  // namespace
}  // namespace pellam::engine
