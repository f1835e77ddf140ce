/*
 * Checks the edit-distance functions directly, then the search core through small example files
 * written to the temporary folder. The fast distance is compared with a plain full-table version
 * on fixed and random texts. The core tests open a file, search it through a helper that presets
 * the outputs to recognisable values, and compare translation, score and HRESULT. One test reads
 * the example file in the program folder instead of writing its own.
 */
#include "standins/tmsearch/example_sentence_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>

#include "platform/base/win_error.h"
#include "platform/text/utf.h"
#include "standins/tmsearch/similarity.h"

namespace pellam::standins {
namespace {

constexpr char16_t kPair[] = u"Japanese to ChineseT";

// The stream is a temporary, so it is flushed and closed before the path is returned and the file
// can be opened at once. Binary mode keeps CR LF and NUL bytes exactly as given. A name used twice
// overwrites the earlier file.
std::filesystem::path WriteExamples(const std::string& name, const std::string& bytes) {
  auto file = std::filesystem::temp_directory_path() / name;
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

std::u16string Wide(const std::filesystem::path& path) {
  return ToUtf16(path.string());
}

struct Found {
  HRESULT hr;
  std::u16string translation;
  int32_t score;
};

// The outputs start as "untouched" and -7, values no search produces here, so an expected empty
// text and -1 prove that the core wrote them.
Found Search(const ExampleSentenceSearch& search, std::u16string_view sentence,
             std::u16string_view pair = kPair) {
  Found found{E_FAIL, u"untouched", -7};
  found.hr = search.Search(pair, sentence, u"", &found.translation, &found.score);
  return found;
}

TEST(SimilarityTest, ScoresFromEditDistance) {
  struct Case {
    std::u16string_view a, b;
    size_t distance;
    int score;
  };
  // Scores divide by the longer length and round down: "kitten" to "sitting" takes 3 edits over 7
  // units, so 100 * 4 / 7 = 57; "abc" to "abd" gives 100 * 2 / 3 = 66.
  const Case cases[] = {
      {u"", u"", 0, 100},
      {u"今日は雨です。", u"今日は雨です。", 0, 100},
      {u"今日は雨です。", u"今日は雪です。", 1, 85},  // 6 of 7 units kept
      {u"abc", u"abd", 1, 66},
      {u"abc", u"", 3, 0},
      {u"kitten", u"sitting", 3, 57},
      {u"あいうえお", u"かきくけこ", 5, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << ToUtf8(c.a) << " / " << ToUtf8(c.b);
    // EditDistance swaps its arguments by length, so the reversed call must give the same
    // distance.
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance);
    EXPECT_EQ(SimilarityScore(c.a, c.b), c.score) << ToUtf8(c.a) << " / " << ToUtf8(c.b);
    // The bound looks at lengths only and must not fall below the real score. For lengths 6 and 7
    // it is 100 * 6 / 7 = 85, against the real 57.
    EXPECT_GE(SimilarityBound(c.a.size(), c.b.size()), c.score);
  }
  // A near match never rounds up to the exact score.
  std::u16string long_text(500, u'あ');
  std::u16string one_off = long_text;
  one_off[250] = u'い';
  // One edit in 500 units gives 100 * 499 / 500 = 99.8, cut to 99. Both texts are over 64 units,
  // so this also runs the row-by-row table.
  EXPECT_EQ(SimilarityScore(long_text, one_off), 99);
}

// The textbook table, as the reference for the fast method.
size_t ReferenceDistance(std::u16string_view a, std::u16string_view b) {
  // d[i][j] is the distance between the first i units of `a` and the first j units of `b`. The
  // whole table is kept, unlike the single row of the tested code.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  // Against an empty text, a prefix costs one edit per unit; these borders also settle the result
  // when either text is empty.
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    }
  }
  return d[a.size()][b.size()];
}

TEST(SimilarityTest, EditDistanceAgreesWithTheTableOnRandomTexts) {
  // Small alphabets make many matches; lengths cross the 64-unit word size.
  std::mt19937 random(64);
  // The last alphabet draws surrogate halves one by one, so unpaired ones occur; the distance must
  // treat them as ordinary units.
  const std::u16string alphabets[] = {u"ab", u"abcd", u"あいうえおかきくけこ",
                                      u"\xD800\xDC00\uFFFFa"};
  for (int round = 0; round < 2000; ++round) {
    const std::u16string& alphabet = alphabets[round % std::size(alphabets)];
    auto text = [&](size_t length) {
      std::u16string t;
      for (size_t i = 0; i < length; ++i) t += alphabet[random() % alphabet.size()];
      return t;
    };
    // Lengths run from 0 to 79. The table method is reached only when both texts exceed 64 units;
    // otherwise the shorter one is the bit-parallel pattern, or is empty.
    std::u16string a = text(random() % 80), b = text(random() % 80);
    ASSERT_EQ(EditDistance(a, b), ReferenceDistance(a, b)) << ToUtf8(a) << " / " << ToUtf8(b);
  }
  // Many distinct units in one pattern fill the masks' table.
  std::u16string many(64, u' '), other(70, u' ');
  // `many` holds 64 distinct units, U+4E00 to U+4E3F: the longest bit-parallel pattern, filling
  // half of the 128 slots and using the top bit of the word. `other` starts 16 units later, so the
  // two share 48 units.
  std::iota(many.begin(), many.end(), u'\x4E00');
  std::iota(other.begin(), other.end(), u'\x4E10');
  EXPECT_EQ(EditDistance(many, other), ReferenceDistance(many, other));
}

TEST(ExampleSentenceSearchTest, FindsExactAndNearSentencesOfThePair) {
  // Mixes a byte-order mark, a comment, an empty line and both kinds of line end in one file, so a
  // single Open covers them together.
  auto file = WriteExamples("examples.zdmjct",
                            "\xEF\xBB\xBFPELLAM EXAMPLE SENTENCES 1\r\n"
                            "# comment\r\n"
                            "\r\n"
                            "[Japanese to ChineseT]\r\n"
                            "今日は雨です。\t今天下雨。\r\n"
                            "明日は晴れです。\t明天晴天。\r\n"
                            "[Japanese to ChineseS]\n"
                            "今日は雪です。\t今天下雪。\n");
  ExampleSentenceSearch search;
  int32_t result = -1;
  ASSERT_EQ(search.Open(Wide(file), &result), S_OK);
  EXPECT_EQ(result, 1);

  Found exact = Search(search, u"今日は雨です。");
  EXPECT_EQ(exact.hr, S_OK);
  EXPECT_EQ(exact.translation, u"今天下雨。");
  EXPECT_EQ(exact.score, 100);

  // 今日は雪です。 is one unit off but belongs to another pair.
  Found near = Search(search, u"今日は雪です。");
  EXPECT_EQ(near.hr, S_OK);
  EXPECT_EQ(near.translation, u"今天下雨。");
  EXPECT_EQ(near.score, 85);
  // The same sentence scores 85 under the first pair, one unit of seven being different, and 100
  // under the pair that holds it.
  EXPECT_EQ(Search(search, u"今日は雪です。", u"Japanese to ChineseS").score, 100);

  // No unit is shared with any source, so each distance equals the longer length and the score is
  // 0, which counts as no match.
  Found none = Search(search, u"xyz");
  EXPECT_EQ(none.hr, S_OK);
  EXPECT_EQ(none.translation, u"");
  EXPECT_EQ(none.score, -1);
  // Every pair in this file stands below a "[...]" line, so an unlisted language pair has nothing
  // to search.
  EXPECT_EQ(Search(search, u"今日は雨です。", u"English to Japanese").score, -1);

  ASSERT_EQ(search.Close(), S_OK);
  EXPECT_EQ(Search(search, u"今日は雨です。").hr, E_UNEXPECTED);
  EXPECT_EQ(search.Close(), S_OK) << "closing twice is harmless";
}

TEST(ExampleSentenceSearchTest, PairsBeforeAnySectionServeEveryPair) {
  auto file = WriteExamples("any-pair.zdmjct", "PELLAM EXAMPLE SENTENCES 1\nはい\t是\n");
  ExampleSentenceSearch search;
  int32_t result = 0;
  ASSERT_EQ(search.Open(Wide(file), &result), S_OK);
  EXPECT_EQ(Search(search, u"はい", u"anything").score, 100);
}

TEST(ExampleSentenceSearchTest, MissingOrDamagedFilesAreErrors) {
  ExampleSentenceSearch search;
  int32_t result = -1;
  EXPECT_EQ(search.Open(Wide(std::filesystem::temp_directory_path() / "missing.zdmjct"), &result),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(search.is_open());
  // A lone surrogate has no valid UTF-8 form; such a path is expected to count as not found.
  EXPECT_EQ(search.Open(u"/tmp\xD800", &result), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(search.Open(u"/", &result), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) << "a folder";

  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each case breaks one rule of the format. The "binary" one passes its length, 27 bytes of
  // signature line plus 3 NULs, because a plain literal would end at the first NUL.
  const Case cases[] = {
      {"empty file", ""},
      {"no signature", "今日は雨です。\t今天下雨。\n"},
      {"other version", "PELLAM EXAMPLE SENTENCES 2\n"},
      {"line without TAB", "PELLAM EXAMPLE SENTENCES 1\n今日は雨です。\n"},
      {"empty source", "PELLAM EXAMPLE SENTENCES 1\n\t今天下雨。\n"},
      {"empty translation", "PELLAM EXAMPLE SENTENCES 1\n今日は雨です。\t\n"},
      {"two TABs", "PELLAM EXAMPLE SENTENCES 1\na\tb\tc\n"},
      {"not UTF-8", "PELLAM EXAMPLE SENTENCES 1\n\xFF\xFE\tx\n"},
      {"binary", std::string("PELLAM EXAMPLE SENTENCES 1\n\0\0\0", 30)},
  };
  auto good = WriteExamples("good.zdmjct", "PELLAM EXAMPLE SENTENCES 1\nはい\t是\n");
  // Opened first, so that each damaged file below has an open file it must not displace.
  ASSERT_EQ(search.Open(Wide(good), &result), S_OK);
  for (const auto& c : cases) {
    auto file = WriteExamples("damaged.zdmjct", c.bytes);
    // Reset in each round, so that the 0 expected below must come from this Open.
    result = -1;
    EXPECT_EQ(search.Open(Wide(file), &result), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << c.what;
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_EQ(Search(search, u"はい").score, 100) << "the open file stays open: " << c.what;
  }
  EXPECT_EQ(search.Open(Wide(good), nullptr), E_POINTER);
  std::u16string translation;
  EXPECT_EQ(search.Search(kPair, u"はい", u"", nullptr, &result), E_POINTER);
  EXPECT_EQ(search.Search(kPair, u"はい", u"", &translation, nullptr), E_POINTER);
}

TEST(ExampleSentenceSearchTest, DefaultFileBesideTheProgramsOpensByANameInAnyCase) {
  // The names differ only in case, so on a case-sensitive file system one file can serve all three
  // only if the core ignores case.
  for (const char* name : {"_PELLAMUSER.zdmjct", "_PellamUser.zdmjct", "_pellamuser.ZDMJCT"}) {
    SCOPED_TRACE(name);
    ExampleSentenceSearch search;
    int32_t result = 0;
    ASSERT_EQ(search.Open(Wide(std::filesystem::path(PELLAM_BIN_DIR) / name), &result), S_OK);
    EXPECT_EQ(result, 1);
    Found found = Search(search, u"こんにちは。");
    EXPECT_EQ(found.score, 100);
    EXPECT_EQ(found.translation, u"你好。");
    // One of six units differs, so the greeting itself gives 100 * 5 / 6 = 83.
    EXPECT_LT(Search(search, u"こんにちは！").score, 90);
  }
}

}  // namespace
}  // namespace pellam::standins
