/*
 * Checks the lexicon from text to lookup: parsing and serialising, refusal of damaged lines, the
 * headword index under changes, and searching and walking in key order. Most tests parse a few
 * inline lines, so each expectation can be followed by eye; the last one parses the system
 * dictionary from the source tree. No state is shared between tests.
 */
#include "standins/engine/lexicon.h"

#include <gtest/gtest.h>

#include "platform/fs/atomic_file.h"
#include "standins/common/sdk_result.h"

namespace pellam::standins {
namespace {

// Keeps the order of the entries, so comparing the result checks a search's ordering as well as
// its selection.
std::vector<std::u16string> Headwords(const std::vector<const LexiconEntry*>& entries) {
  std::vector<std::u16string> headwords;
  for (const auto* entry : entries) headwords.push_back(entry->headword);
  return headwords;
}

// The input mixes CRLF and LF endings, a comment, a blank line, named and numeric parts of speech,
// and lines with and without the fifth, Traditional field.
TEST(LexiconTest, ParsesSensesAndWritesThemBack) {
  const std::string text =
      "# comment\r\n"
      "\n"
      "彼女\tかのじょ\tNoun\t她;女朋友\t她;女朋友\r\n"
      "行く\tいく\tVerb\t去\n"
      "彼女\tかのじょ\t9\t情人\n"
      "静か\tしずか\tNominal Adjective\t安静\n";
  Lexicon lexicon = Lexicon::Parse(text);
  // Four word lines make three entries: the two 彼女 lines share headword and reading and are
  // merged, although another word stands between them.
  ASSERT_EQ(lexicon.size(), 3u);
  const LexiconEntry* entry = lexicon.Find(u"彼女", u"かのじょ");
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->senses.size(), 2u) << "lines of one word are its senses";
  EXPECT_EQ(entry->senses[0].pos, 1);
  EXPECT_EQ(entry->senses[0].translations, (std::vector<std::u16string>{u"她", u"女朋友"}));
  EXPECT_EQ(entry->senses[0].traditional, (std::vector<std::u16string>{u"她", u"女朋友"}));
  EXPECT_EQ(entry->senses[1].pos, 9);
  EXPECT_EQ(lexicon.Find(u"静か", u"しずか")->senses[0].pos, 25);

  // Compares two serialised forms, not the input, which has a comment and mixed line endings. The
  // second sense is then looked up to show that merged senses survive the round trip.
  Lexicon again = Lexicon::Parse(lexicon.Serialize());
  EXPECT_EQ(again.Serialize(), lexicon.Serialize());
  EXPECT_EQ(again.Find(u"彼女", u"かのじょ")->senses[1].translations,
            (std::vector<std::u16string>{u"情人"}));
}

TEST(LexiconTest, DamagedLinesAreRefusedWithTheirNumber) {
  // 243 ASCII characters are 243 UTF-16 units, far over the limit of 80.
  const std::string long_word(81 * 3, 'x');
  struct Case {
    const char* what;
    std::string line;
  };
  // Each case breaks one rule. The name "noun" fails on its case alone, "1x" shows that the whole
  // field must be a number, and 128 is one more than a signed byte holds. In the last case the
  // nine lines are well formed one by one; only their sum exceeds the limit of eight senses.
  const Case cases[] = {
      {"three fields", "語\tご\tNoun\n"},
      {"six fields", "語\tご\tNoun\t词\t詞\textra\n"},
      {"unknown part of speech", "語\tご\tnoun\t词\n"},
      {"part of speech with junk", "語\tご\t1x\t词\n"},
      {"part of speech beyond a byte", "語\tご\t128\t词\n"},
      {"no translation", "語\tご\tNoun\t;\n"},
      {"not UTF-8", "語\t\xC3\tNoun\t词\n"},
      {"headword over 80 units", long_word + "\tご\tNoun\t词\n"},
      {"neither headword nor reading", "\t\tNoun\t词\n"},
      {"nine senses", std::string() + "語\tご\t1\ta\n語\tご\t2\ta\n語\tご\t3\ta\n語\tご\t4\ta\n" +
                          "語\tご\t5\ta\n語\tご\t6\ta\n語\tご\t7\ta\n語\tご\t8\ta\n語\tご\t9\ta\n"},
  };
  for (const auto& c : cases) {
    // A good line comes first, so one bad line must refuse the whole text and not just be skipped.
    std::string text = "好\tこう\tAdjective\t好\n" + c.line;
    try {
      Lexicon::Parse(text);
      // Reached only when Parse accepts the text. It doesn't end the test, so the remaining cases
      // still run.
      ADD_FAILURE() << c.what;
    } catch (const SdkError& error) {
      EXPECT_EQ(error.code(), kFileError) << c.what;
      EXPECT_NE(std::string(error.what()).find("line "), std::string::npos) << c.what;
    }
  }
}

// Several entries can share a headword, and FindHeadword gives the one whose reading sorts first.
// The index must therefore be updated both when that entry is removed and when a smaller reading
// is added: せい, then なま, then いき, which sorts before なま.
TEST(LexiconTest, HeadwordIndexFollowsChanges) {
  Lexicon lexicon = Lexicon::Parse("生\tせい\tNoun\t生\n生\tなま\tNoun\t生的\n");
  EXPECT_EQ(lexicon.FindHeadword(u"生")->reading, u"せい") << "first by reading";
  EXPECT_EQ(lexicon.max_headword_units(), 1u);
  ASSERT_TRUE(lexicon.Remove(u"生", u"せい"));
  EXPECT_EQ(lexicon.FindHeadword(u"生")->reading, u"なま");
  lexicon.Put({u"生", u"いき", {{1, {u"活"}, {}}}});
  EXPECT_EQ(lexicon.FindHeadword(u"生")->reading, u"いき");
  ASSERT_TRUE(lexicon.Remove(u"生", u"いき"));
  ASSERT_TRUE(lexicon.Remove(u"生", u"なま"));
  EXPECT_EQ(lexicon.FindHeadword(u"生"), nullptr);
  EXPECT_FALSE(lexicon.Remove(u"生", u"なま"));
  lexicon.Put({u"", u"よみ", {{1, {u"读"}, {}}}});
  EXPECT_EQ(lexicon.FindHeadword(u""), nullptr) << "an entry without headword never matches";
}

TEST(LexiconTest, SearchesAndWalksInCodeUnitOrder) {
  Lexicon lexicon = Lexicon::Parse(
      "日本\tにほん\tNoun\ta\n日本語\tにほんご\tNoun\tb\n日曜日\tにちようび\tNoun\tc\n"
      "\tにほ\tNoun\td\n");
  EXPECT_EQ(Headwords(lexicon.Search(u"日本", u"", true, 20)),
            (std::vector<std::u16string>{u"日本"}));
  EXPECT_EQ(Headwords(lexicon.Search(u"日本", u"", false, 20)),
            (std::vector<std::u16string>{u"日本", u"日本語"}));
  // Three headwords start with 日, so the limit is what cuts the result to two.
  EXPECT_EQ(Headwords(lexicon.Search(u"日", u"", false, 2)).size(), 2u);
  // An empty headword sets no condition, so the reading prefix alone selects; 日曜日 drops out
  // because it reads にちようび.
  EXPECT_EQ(Headwords(lexicon.Search(u"", u"にほ", false, 20)),
            (std::vector<std::u16string>{u"", u"日本", u"日本語"}));
  EXPECT_EQ(Headwords(lexicon.Search(u"日本", u"にほんご", false, 20)),
            (std::vector<std::u16string>{u"日本語"}));
  // With both keys empty the search returns nothing rather than every entry.
  EXPECT_TRUE(lexicon.Search(u"", u"", false, 20).empty());
  EXPECT_EQ(Headwords(lexicon.Search(u"", u"ニホンゴ", true, 20)),
            (std::vector<std::u16string>{u"日本語"}))
      << "katakana reads as hiragana";
  // Both keys must match the same entry: 日本 reads にほん, and the entry that reads にほ has no
  // headword.
  EXPECT_TRUE(lexicon.Search(u"日本", u"ニホ", true, 20).empty());

  // Order: (empty, にほ) < 日曜日 (曜 U+66DC) < 日本 (本 U+672C) < 日本語.
  EXPECT_EQ(lexicon.Next(u"", u"にほ")->headword, u"日曜日");
  EXPECT_EQ(lexicon.Previous(u"", u"にほ"), nullptr);
  EXPECT_EQ(lexicon.Next(u"日曜日", u"にちようび")->headword, u"日本");
  EXPECT_EQ(lexicon.Previous(u"日本", u"にほん")->headword, u"日曜日");
  EXPECT_EQ(lexicon.Next(u"日本語", u"にほんご"), nullptr);
  // No entry has this key. ん sorts after にほん, so the position lies between 日本 and 日本語.
  EXPECT_EQ(lexicon.Next(u"日本", u"ん")->headword, u"日本語") << "from a position, not an entry";
}

TEST(LexiconTest, SystemDictionaryParsesAndHoldsCommonWords) {
  auto bytes =
      ReadWholeFile(std::filesystem::path(PELLAM_SOURCE_DIR) / "standins/engine/data/lexicon.txt");
  Lexicon lexicon =
      Lexicon::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  EXPECT_GE(lexicon.size(), 300u);
  for (const auto* word : {u"学生", u"日本語", u"食べる", u"大きい", u"静か", u"とても"}) {
    const LexiconEntry* entry = lexicon.FindHeadword(word);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->reading.empty());
    // Translations and their Traditional forms are parallel lists, so their counts must agree.
    EXPECT_EQ(entry->senses[0].traditional.size(), entry->senses[0].translations.size());
  }
}

}  // namespace
}  // namespace pellam::standins
