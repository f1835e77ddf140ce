/*
 * Checks how old data becomes text and how file errors surface. Two tests build entries in memory
 * and run them through ConvertWithReports, which gathers the output of both callbacks in a
 * Reported, then compare the text and the counts. The last test works on real files in a temporary
 * folder and checks which exception, and which code, each failure gives.
 */
#include "standins/old_versions/old_data_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/fs/atomic_file.h"

namespace pellam::standins {
namespace {

struct Reported {
  std::vector<std::u16string> lines;
  std::vector<int32_t> progress;
};

// Appends to reported without clearing it, so a second run with the same Reported adds to what the
// first run left there.
ConvertedData ConvertWithReports(const OldDataFile& file, Reported& reported) {
  return ConvertOldData(
      file, [&](std::u16string_view line) { reported.lines.emplace_back(line); },
      [&](int32_t processed) { reported.progress.push_back(processed); });
}

TEST(OldDataConversionTest, DictionaryBecomesLexiconLinesAfterTheHeader) {
  OldDataFile file;
  file.kind = OldDataKind::kEnglishJapaneseDictionary;
  file.entries = {
      {u"Pellam", u"", u"ペラム", 1},
      {u"tab\there", u"", u"x", 1},                  // refused: separator
      {u"", u"", u"x", 1},                           // refused: no key
      {u"long", u"", std::u16string(256, u'a'), 1},  // refused: too long
      {u"semi", u"", u"a;b", 1},                     // refused: separator
      {u"odd", u"", u"x", 200},                      // refused: part of speech
      {u"Pellam", u"", u"別の訳", 1},                // duplicate of the first
      {u"run", u"", u"走る", 3},
  };
  Reported reported;
  const ConvertedData converted = ConvertWithReports(file, reported);
  EXPECT_EQ(converted.text, "# Pellam user data\nPellam\t\t1\tペラム\nrun\t\t3\t走る\n");
  // Processed, registered, duplicates and errors, in that order: 8 entries = 2 registered + 1
  // duplicate + 5 refused.
  EXPECT_EQ(converted.counts, (ConversionCounts{8, 2, 1, 5}));
  // Five refusals and one duplicate give one line each, in entry order, so the duplicate comes
  // last.
  ASSERT_EQ(reported.lines.size(), 6u);
  EXPECT_EQ(reported.lines[0], u"Refused entry \"tab\there\": a separator or control character");
  EXPECT_EQ(reported.lines[5], u"Duplicate entry \"Pellam\" skipped");
  // The running count goes up for refused and duplicate entries too.
  EXPECT_EQ(reported.progress, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(OldDataConversionTest, ExamplesBecomeAnExampleSentenceFileOfTheirPair) {
  OldDataFile file;
  file.kind = OldDataKind::kExampleSentences;
  file.entries = {{u"猫が好きです。", u"", u"I like cats.", 0}, {u"", u"", u"x", 0}};
  Reported reported;
  ConvertedData converted = ConvertWithReports(file, reported);
  EXPECT_EQ(converted.text,
            "PELLAM EXAMPLE SENTENCES 1\n[Japanese to English]\n猫が好きです。\tI like cats.\n");
  EXPECT_EQ(converted.counts, (ConversionCounts{2, 1, 0, 1}));
  // The same entries under the other kind: the kind alone selects the direction in the heading.
  file.kind = OldDataKind::kExampleBrowserData;
  converted = ConvertWithReports(file, reported);
  EXPECT_TRUE(converted.text.starts_with("PELLAM EXAMPLE SENTENCES 1\n[English to Japanese]\n"));
}

TEST(OldDataConversionTest, FilesThatCannotBeReadOrWrittenFailWithTheirCode) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "old-data-io";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  try {
    ReadOldDataFile(folder / "missing.jud");
    FAIL();
  } catch (const HresultException& error) {
    EXPECT_EQ(error.hr(), STG_E_FILENOTFOUND);
  }
  // The explicit length keeps the NUL bytes, at which a plain literal would end. The 16 bytes are
  // a whole header that counts one entry, with no entry after it.
  WriteFileAtomically(folder / "damaged.jud", std::string_view("PLMOLDJE\2\0\0\0\1\0\0\0", 16));
  EXPECT_THROW(ReadOldDataFile(folder / "damaged.jud"), OldDataError);
  try {
    WriteConvertedData(folder / "no such folder" / "x.zduej", "text");
    FAIL();
  } catch (const HresultException& error) {
    EXPECT_EQ(error.hr(), STG_E_PATHNOTFOUND);
  }
  // The failed write must not have created the missing parent folder.
  EXPECT_FALSE(std::filesystem::exists(folder / "no such folder"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pellam::standins
