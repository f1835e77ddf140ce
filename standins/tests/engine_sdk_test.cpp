/*
 * Drives the translation library through its exported functions, as an engine server would, and
 * checks result codes, texts and raw buffer bytes. Each test starts with a session, one open
 * engine and an empty user dictionary folder; Reload drops the library and loads it again, so that
 * only what reached the disk is left. Buffers are often filled with 0xCD beforehand, which shows
 * the bytes a call left alone. The expected texts rest on the words of the system dictionary in
 * the build tree, so a change there can fail tests here.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <csignal>
#include <fstream>
#include <thread>

#include "platform/fs/atomic_file.h"
#include "platform/text/utf.h"
#include "standins/testing/engine_sdk.h"

namespace pellam::standins::testing {
namespace {

constexpr uint32_t kKey = 0x5EED1234;
// Room for the longest accepted sentence, 4,095 units, and its terminator when the translation is
// equally long.
constexpr int32_t kOutputUnits = 4096;
constexpr int32_t kWordBytes = 61440;
// The header and twenty entries: 80 + 20 * 44,496.
constexpr size_t kLookupBytes = 890'000;
// The first three name a dictionary kind, both in calls and in the records that come back. kAll is
// a lookup selector only.
constexpr int32_t kSystem = 1, kTechnical = 2, kUser = 3, kAll = 4;
constexpr int32_t kNoun = 1, kVerb = 3;
// The reading of an entry stored with an empty headword, from which the dictionary walk starts.
constexpr char16_t kMarkerReading[] = u"ハルヴォーン";

// Session and learning folders are passed as UTF-16, while the dictionary path calls take narrow
// strings and need no conversion.
std::u16string Wide(const std::filesystem::path& path) {
  return ToUtf16(path.string());
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the library is asked to read it.
  std::ofstream(file, std::ios::binary) << text;
}

// While it lives, no file of the process can grow past its first byte:
// writes fail with EFBIG, as on a full disk.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    // Ignored before the limit is set: by default SIGXFSZ ends the process at the first write
    // beyond the limit, and only when it is ignored does the write return an error.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard limit
    // again, and the destructor would fail to restore it.
    rlimit tiny{1, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &tiny);
  }
  ~FileSizeLimit() {
    // The reverse of the constructor's order, so that the default signal action is not back while
    // the tiny limit still holds.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  // A copy would restore the limit at its own end, while the original still counts on it.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = SIG_DFL;
};

class EngineSdkTest : public ::testing::Test {
 protected:
  struct Translation {
    // Neither start value can pass for a result: -1 is not success, and 0xCD marks the bytes the
    // library did not write.
    int32_t code = -1;
    std::u16string text;
    std::vector<uint8_t> words = std::vector<uint8_t>(kWordBytes, 0xCD);
  };

  // A session must exist before an engine can be opened, and the user dictionary belongs to an
  // open key. A fatal failure here keeps the test body from running.
  void SetUp() override {
    ASSERT_EQ(StartSession(), 0);
    ASSERT_EQ(sdk_.OpenEngine(kKey), 0);
    user_ = FreshFolder("user");
    ASSERT_EQ(sdk_.SetUserDictPathM(kKey, user_.c_str()), 0);
  }

  // The result is ignored, since a test that failed midway may have ended the session already. The
  // temporary folders stay on disk.
  void TearDown() override { sdk_.EndSession(); }

  int32_t StartSession() {
    // Technical folders are joined by semicolons. Naming them here does not attach them to an
    // engine: a technical lookup still fails until SetProfDictPathM adds a folder.
    std::u16string technical =
        Wide(EngineFolder() / "Chemical") + u";" + Wide(EngineFolder() / "Computer");
    return sdk_.StartSession(Wide(EngineFolder() / "DCT").c_str(), technical.c_str(), u"", u"");
  }

  // Closes and reopens the library's session and the engine instance, as a
  // new engine server process would.
  void Reload() {
    // The session ends while the old function pointers are still valid; after the library is
    // released they must not be called until the assignment below replaces them.
    ASSERT_EQ(sdk_.EndSession(), 0);
    sdk_.library.reset();  // unloads the library
    // The new EngineSdk is built before the assignment releases the old one. Without the reset
    // above, both would hold the library at once, and state kept inside it could outlast the
    // reload.
    sdk_ = EngineSdk();
    ASSERT_EQ(StartSession(), 0);
    ASSERT_EQ(sdk_.OpenEngine(kKey), 0);
    ASSERT_EQ(sdk_.SetUserDictPathM(kKey, user_.c_str()), 0);
  }

  // Takes the key as an argument so that a test can also name an engine that is not open.
  Translation Translate(const std::u16string& sentence, uint32_t key = kKey) {
    Translation result;
    // Filled with nonzero units, so the text read back ends only where the library wrote a
    // terminator. Calls that fail are read the same way, so they too must leave a terminated text.
    std::vector<char16_t> output(kOutputUnits, u'\xFFFF');
    result.code = sdk_.TranslateSentence3(key, sentence.c_str(), output.data(), kOutputUnits,
                                          result.words.data(), kWordBytes, 0, 0, 0, 0, 0);
    result.text = output.data();
    return result;
  }

  // The result code goes to *code and the decoded entries are returned. The buffer is decoded even
  // after a failure: an untouched count would read as 0xCDCDCDCD, a negative number, and throw, so
  // a failing lookup must still write a valid count.
  std::vector<LookupEntry> Lookup(const std::u16string& headword, const std::u16string& reading,
                                  int32_t selector, bool exact, int32_t* code) {
    std::vector<uint8_t> buffer(kLookupBytes, 0xCD);
    *code = sdk_.LookupDictionary6(kKey, headword.c_str(), reading.c_str(), selector, 0,
                                   exact ? 1 : 0, buffer.data(), 1, 0);
    return ReadLookupEntries(buffer);
  }

  // Always adds to the first user dictionary. The array has five places for part-of-speech codes,
  // and {kNoun} leaves the other four zero.
  int32_t AddWord(const std::u16string& headword, const std::u16string& reading,
                  std::array<int32_t, 5> codes, const std::u16string& translation) {
    return sdk_.AddWordM(kKey, headword.c_str(), reading.c_str(), kUser, 0, codes.data(),
                         translation.c_str(), 0, 1);
  }

  // A technical dictionary folder holding `lines`.
  std::filesystem::path TechnicalFolder(const std::string& lines) {
    // Each line holds headword, reading, part of speech and translations, separated by tabs, in a
    // file with the same name as the user dictionary's.
    auto folder = FreshFolder("technical");
    WriteFile(folder / "lexicon.txt", lines);
    return folder;
  }

  EngineSdk sdk_;
  std::filesystem::path user_;
};

TEST_F(EngineSdkTest, LibraryHasEveryExportAndLacksNothing) {
  const char* names[] = {"StartSession",
                         "OpenEngine",
                         "SetBasicDictPathM",
                         "SetUserDictPathM",
                         "SetProfDictPathM",
                         "SetUserLearningDataPath",
                         "SetTranslationOption3",
                         "TranslateSentence3",
                         "LookupDictionary6",
                         "GetPrevNextWordData3",
                         "AddWordM",
                         "DeleteWordM",
                         "AddWordsM",
                         "DeleteWordsM",
                         "SetUserFirstPriorityTranslation",
                         "CloseEngineM",
                         "EndSession",
                         "RemoveProfDictPathM",
                         "GetProfDictPath",
                         "ExtractSentenceWM",
                         "SimpleTransSentM"};
  for (const char* name : names) EXPECT_NE(sdk_.library->Find(name), nullptr) << name;
  // That export belongs to a script library; finding it here would mean the wrong library was
  // built or loaded.
  EXPECT_EQ(sdk_.library->Find("LoadCooperateEngine"), nullptr);
}

TEST_F(EngineSdkTest, SessionAndInstanceLifecycle) {
  // SetUp opened this key once, so the count is now 2 although the answer is not 0. Both openings
  // need their own close.
  EXPECT_EQ(sdk_.OpenEngine(kKey), 3) << "an open key answers 3";
  EXPECT_EQ(sdk_.SetBasicDictPathM(kKey, (EngineFolder() / "DCT").c_str()), 0);
  EXPECT_EQ(sdk_.SetTranslationOption3(kKey, 1, 0, 0, 0, 0, 0, 0, 0, 1), 0);
  // A nested opening is matched by its own close; the instance outlives it.
  EXPECT_EQ(sdk_.CloseEngineM(kKey), 0);
  EXPECT_EQ(Translate(u"学生").code, 0);
  EXPECT_EQ(sdk_.CloseEngineM(kKey), 0);
  // The second close brought the count to zero, so the key is now as unknown as one that was never
  // opened.
  EXPECT_NE(Translate(u"学生").code, 0) << "closed";
  EXPECT_NE(sdk_.CloseEngineM(kKey), 0);
  EXPECT_NE(sdk_.SetTranslationOption3(77, 1, 0, 0, 0, 0, 0, 0, 0, 1), 0) << "unknown key";

  // The refused start leaves the running session in place, as the successful EndSession after it
  // shows.
  EXPECT_NE(StartSession(), 0) << "a second session";
  ASSERT_EQ(sdk_.EndSession(), 0);
  EXPECT_NE(sdk_.EndSession(), 0);
  EXPECT_NE(sdk_.OpenEngine(kKey), 0) << "no session";
  // A failed start must not leave a session behind, or the StartSession at the end of the test
  // would be refused as a second one. It also gives TearDown a session to end.
  EXPECT_NE(sdk_.StartSession(Wide(FreshFolder("empty")).c_str(), u"", u"", u""), 0)
      << "no system dictionary there";
  EXPECT_NE(sdk_.StartSession(nullptr, u"", u"", u""), 0);
  ASSERT_EQ(StartSession(), 0);
}

TEST_F(EngineSdkTest, TranslationReplacesWordsAndPacksTheirRecords) {
  Translation t = Translate(u"私は学生です。");
  ASSERT_EQ(t.code, 0);
  EXPECT_EQ(t.text, u"我是学生。");

  // は has no Chinese and no record; です becomes 是 before its noun, a word
  // without entry whose headword is its source; 。 passes through.
  EXPECT_EQ(Read16(t.words, 0), 4 * 35 + 2 * (1 + 1 + 3 + 1) + 2 * (2 + 2 + 0 + 1) +
                                    2 * (2 + 2 + 4 + 2) + 2 * (1 + 1 + 0 + 1));
  EXPECT_EQ(t.words[2], 0);
  EXPECT_EQ(t.words[3], 0);
  auto records = ReadWordRecords(t.words);
  ASSERT_EQ(records.size(), 4u);
  struct Expected {
    uint16_t source_start, source_end, target_start, target_end;
    uint8_t pos;
    std::u16string source, headword, reading, fourth;
  };
  // Records follow the order of the translation, not of the source: です at 4 to 5 comes second
  // because 是 stands at target 1. End positions are inclusive, so a word of one unit has the same
  // start and end.
  const Expected expected[] = {{0, 0, 0, 0, kNoun, u"私", u"私", u"わたし", u"我"},
                               {4, 5, 1, 1, 0, u"です", u"です", u"", u"是"},
                               {2, 3, 2, 3, kNoun, u"学生", u"学生", u"がくせい", u"学生"},
                               {6, 6, 4, 4, 0, u"。", u"。", u"", u"。"}};
  size_t next = 4;
  for (size_t i = 0; i < records.size(); ++i) {
    const WordRecord& r = records[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(i);
    // The offsets run 4, 51, 96, 151, and next ends at 192.
    EXPECT_EQ(r.offset, next) << "records follow one another";
    next = r.offset + r.bytes;
    EXPECT_EQ(r.source_start, e.source_start);
    EXPECT_EQ(r.source_end, e.source_end);
    EXPECT_EQ(r.target_start, e.target_start);
    EXPECT_EQ(r.target_end, e.target_end);
    EXPECT_EQ(r.source_length, static_cast<int8_t>(e.source.size()));
    EXPECT_EQ(r.source, e.source);
    EXPECT_EQ(r.headword, e.headword);
    EXPECT_EQ(r.reading, e.reading);
    EXPECT_EQ(r.fourth, e.fourth);
    EXPECT_EQ(r.kind, kSystem);
    EXPECT_EQ(r.sub_id, 0);
    EXPECT_EQ(r.pos, e.pos);
    // ReadWordRecords skips these bytes, so they are checked in the raw buffer: first the single
    // bytes, then the 16-bit fields.
    for (size_t unread : {size_t{5}, size_t{17}, size_t{22}, size_t{23}}) {
      EXPECT_EQ(t.words[r.offset + unread], 0) << unread;
    }
    for (size_t value : {size_t{6}, size_t{8}, size_t{18}, size_t{20}}) {
      EXPECT_EQ(Read16(t.words, r.offset + value), 0) << value;
    }
  }
  EXPECT_EQ(t.words[next], 0xCD) << "nothing written past the record area";
}

TEST_F(EngineSdkTest, LongestMatchWinsAndUserBeatsTechnicalBeatsSystemOnEqualLength) {
  // 日本 is also a system word, and 日本語学 is one unit longer than the user word 日本語 added below, so
  // the cases can set kind against kind and length against kind.
  auto technical =
      TechnicalFolder("日本\tにほん\tNoun\t日本国\n日本語学\tにほんごがく\tNoun\t日语学\n");
  ASSERT_EQ(sdk_.SetProfDictPathM(kKey, technical.c_str(), -1), 0);
  ASSERT_EQ(AddWord(u"日本語", u"にほんご", {kNoun}, u"日本话"), 0);

  struct Case {
    std::u16string sentence, translation;
    uint8_t kind;
  };
  const Case cases[] = {
      {u"日本語", u"日本话", kUser},         // user over system, same length
      {u"日本", u"日本国", kTechnical},      // technical over system
      {u"日本語学", u"日语学", kTechnical},  // longer technical word over user
      {u"中国", u"中国", kSystem},
  };
  for (const auto& c : cases) {
    Translation t = Translate(c.sentence);
    ASSERT_EQ(t.code, 0);
    EXPECT_EQ(t.text, c.translation) << ToUtf8(c.sentence);
    auto records = ReadWordRecords(t.words);
    // A single record shows that the whole sentence matched as one word; 日本語学 then ends at source
    // position 3.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, c.kind) << ToUtf8(c.sentence);
    EXPECT_EQ(records[0].source_end, c.sentence.size() - 1);
  }
}

TEST_F(EngineSdkTest, SubIdsNumberDictionariesOfOneKindInOrder) {
  auto first = TechnicalFolder("甲\tこう\tNoun\t甲一\n");
  auto second = TechnicalFolder("乙\tおつ\tNoun\t乙二\n");
  ASSERT_EQ(sdk_.SetProfDictPathM(kKey, first.c_str(), -1), 0);
  ASSERT_EQ(sdk_.SetProfDictPathM(kKey, second.c_str(), -1), 0);
  // The folder keeps its first place: 甲 still gets sub_id 0 and 乙 gets 1 in the records below.
  ASSERT_EQ(sdk_.SetProfDictPathM(kKey, first.c_str(), -1), 0) << "adding again changes nothing";
  Translation t = Translate(u"甲乙");
  ASSERT_EQ(t.code, 0);
  EXPECT_EQ(t.text, u"甲一乙二");
  auto records = ReadWordRecords(t.words);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].sub_id, 0);
  EXPECT_EQ(records[1].sub_id, 1);
  // 甲一 takes target units 0 and 1, so the next word starts at 2.
  EXPECT_EQ(records[1].target_start, 2);
  EXPECT_EQ(records[1].target_end, 3);

  std::vector<char> joined(4096);
  ASSERT_EQ(sdk_.GetProfDictPath(kKey, joined.data(), 4096), 0);
  EXPECT_EQ(std::string(joined.data()), first.string() + ";" + second.string());
  // Three bytes cannot hold the joined paths. The caller gets an empty string, not a truncated
  // path.
  EXPECT_NE(sdk_.GetProfDictPath(kKey, joined.data(), 3), 0) << "does not fit";
  EXPECT_EQ(joined[0], 0);
  ASSERT_EQ(sdk_.RemoveProfDictPathM(kKey, first.c_str()), 0);
  EXPECT_NE(sdk_.RemoveProfDictPathM(kKey, first.c_str()), 0);
  // 甲 is now in no dictionary and passes through, while the second folder goes on working without
  // the first.
  EXPECT_EQ(Translate(u"甲乙").text, u"甲乙二");
  // A technical folder without a lexicon file is refused, unlike a user folder, where a missing
  // file means an empty dictionary.
  EXPECT_NE(sdk_.SetProfDictPathM(kKey, FreshFolder("no-dictionary").c_str(), -1), 0);
}

TEST_F(EngineSdkTest, BadArgumentsGetAnErrorAndNoOverrun) {
  std::vector<char16_t> output(kOutputUnits);
  std::vector<uint8_t> words(kWordBytes);
  const std::u16string sentence = u"私は学生です。";
  struct Case {
    const char* what;
    uint32_t key;
    const char16_t* sentence;
    char16_t* output;
    int32_t output_size;
    uint8_t* words;
    int32_t words_size;
  };
  // Each case spoils one argument of an otherwise valid call. For the small output, 我是学生。 needs
  // five units and a terminator, and only three are offered.
  const Case cases[] = {
      {"unknown key", 99, sentence.c_str(), output.data(), kOutputUnits, words.data(), kWordBytes},
      {"null sentence", kKey, nullptr, output.data(), kOutputUnits, words.data(), kWordBytes},
      {"null output", kKey, sentence.c_str(), nullptr, kOutputUnits, words.data(), kWordBytes},
      {"output size 0", kKey, sentence.c_str(), output.data(), 0, words.data(), kWordBytes},
      {"negative output size", kKey, sentence.c_str(), output.data(), -5, words.data(), kWordBytes},
      {"output too small", kKey, sentence.c_str(), output.data(), 3, words.data(), kWordBytes},
      {"null word buffer", kKey, sentence.c_str(), output.data(), kOutputUnits, nullptr,
       kWordBytes},
      {"word buffer of 3 bytes", kKey, sentence.c_str(), output.data(), kOutputUnits, words.data(),
       3},
  };
  for (const auto& c : cases) {
    // Written anew for each case, so a zero afterwards proves that this very call cleared the
    // output.
    output[0] = u'x';
    EXPECT_NE(sdk_.TranslateSentence3(c.key, c.sentence, c.output, c.output_size, c.words,
                                      c.words_size, 0, 0, 0, 0, 0),
              0)
        << c.what;
    // With a null output or a size of 0 or less, the library has no room in which to clear
    // anything.
    if (c.output != nullptr && c.output_size > 0) {
      EXPECT_EQ(output[0], 0) << c.what;
    }
  }

  // A sentence without a terminator within the library's bound is refused
  // without reading past it (the vector ends right there).
  std::vector<char16_t> unterminated(4096, u'私');
  EXPECT_NE(sdk_.TranslateSentence3(kKey, unterminated.data(), output.data(), kOutputUnits,
                                    words.data(), kWordBytes, 0, 0, 0, 0, 0),
            0);
}

TEST_F(EngineSdkTest, LongSentencesKeepWholeRecordsWithinTheWordBuffer) {
  // 4,095 one-unit words make 47-byte records, far more than 61,440 bytes hold.
  std::u16string longest(4095, u'私');
  Translation t = Translate(longest);
  ASSERT_EQ(t.code, 0);
  EXPECT_EQ(t.text, std::u16string(4095, u'我'));
  auto records = ReadWordRecords(t.words);
  // Each record takes 35 + 2 * (1 + 1 + 3 + 1) = 47 bytes. (61,440 - 4) / 47 gives 1,307 whole
  // records, or 61,429 bytes, which also fits the 16-bit length field.
  EXPECT_EQ(records.size(), (kWordBytes - 4) / 47);
  EXPECT_LE(Read16(t.words, 0) + 4u, static_cast<size_t>(kWordBytes));
  // Every word is one unit long, so the last of 1,307 records starts at 1,306. The records kept
  // are the first ones, without gaps.
  EXPECT_EQ(records.back().source_start, records.size() - 1);

  EXPECT_NE(Translate(longest + u"私").code, 0) << "over the sentence limit";

  // A word buffer too small for any record still gives the translation.
  std::vector<char16_t> output(kOutputUnits);
  // After the header 16 bytes are left, fewer than the 35 fixed bytes of a record.
  std::vector<uint8_t> small(20, 0xCD);
  ASSERT_EQ(sdk_.TranslateSentence3(kKey, u"学生", output.data(), kOutputUnits, small.data(), 20, 0,
                                    0, 0, 0, 0),
            0);
  EXPECT_EQ(std::u16string(output.data()), u"学生");
  // The length must be written as 0 even though a word was translated, and the byte after the
  // header stays untouched.
  EXPECT_EQ(small[0] | (small[1] << 8), 0);
  EXPECT_EQ(small[4], 0xCD);
}

TEST_F(EngineSdkTest, EmptySentenceGivesNoText) {
  Translation empty = Translate(u"");
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.text, u"");
  EXPECT_EQ(Read16(empty.words, 0), 0);
  // An empty sentence succeeds with a length of 0; no record is written, not even an empty one.
  EXPECT_EQ(empty.words[4], 0xCD);
}

// Text in no dictionary is copied unchanged and described word by word, each
// word mapped onto its own copy, so that the server can place what surrounds
// it. Each punctuation mark is a word, and so is each run of blanks or of
// other characters; a run is cut where a dictionary word would end, never
// inside a surrogate pair.
TEST_F(EngineSdkTest, UnknownTextPassesThroughAsWordsOfItsOwn) {
  const std::u16string pair = u"\U0002000B";
  // The pair fills units 79 and 80, so a cut after 80 units would split it. The first word
  // therefore ends after 79 units, and the pair and y make a second word of three.
  const std::u16string long_run = std::u16string(79, u'x') + pair + u"y";
  struct Case {
    std::u16string sentence;
    std::vector<std::u16string> words;  // in order
  };
  // The cases of 200 and 100 units show the longest run, 80 units: 200 becomes 80, 80 and 40.
  // Different blanks join in one run, whereas three full stops stay three words.
  const Case cases[] = {
      {u"ABC 123 ゑ", {u"ABC", u" ", u"123", u" ", u"ゑ"}},
      {u"Hello world again.", {u"Hello", u" ", u"world", u" ", u"again", u"."}},
      {u"  a,b\t(c)\u3000", {u"  ", u"a", u",", u"b", u"\t", u"(", u"c", u")", u"\u3000"}},
      {u"...", {u".", u".", u"."}},
      {u"café", {u"café"}},
      {std::u16string(200, u'z'),
       {std::u16string(80, u'z'), std::u16string(80, u'z'), std::u16string(40, u'z')}},
      {long_run, {std::u16string(79, u'x'), pair + u"y"}},
      {u" \t\u3000", {u" \t\u3000"}},
      {std::u16string(100, u' '), {std::u16string(80, u' '), std::u16string(20, u' ')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.sentence));
    Translation t = Translate(c.sentence);
    ASSERT_EQ(t.code, 0);
    EXPECT_EQ(t.text, c.sentence);
    auto records = ReadWordRecords(t.words);
    ASSERT_EQ(records.size(), c.words.size());
    size_t searched = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      const WordRecord& r = records[i];
      const std::u16string& word = c.words[i];
      // The search goes on from the end of the previous word, so equal words are matched to their
      // own places: the marks of "..." start at 0, 1 and 2.
      size_t start = c.sentence.find(word, searched);
      ASSERT_NE(start, std::u16string::npos) << i;
      searched = start + word.size();
      EXPECT_EQ(r.source_start, start) << i;
      EXPECT_EQ(r.source_end, start + word.size() - 1) << i;
      // Nothing is replaced or moved in these sentences, so target positions equal source
      // positions.
      EXPECT_EQ(r.target_start, start) << i;
      EXPECT_EQ(r.target_end, start + word.size() - 1) << i;
      EXPECT_EQ(r.source, word) << i;
      EXPECT_EQ(r.headword, word) << i;
      EXPECT_EQ(r.reading, u"") << i;
      EXPECT_EQ(r.fourth, word) << i;
      EXPECT_EQ(r.kind, kSystem) << i;
      EXPECT_EQ(r.sub_id, 0) << i;
      EXPECT_EQ(r.pos, 0) << i;
    }
  }
}

TEST_F(EngineSdkTest, PassedThroughWordsKeepTheirPlaceBetweenTranslatedOnes) {
  Translation t = Translate(u"私たちの学校and more 学校");
  ASSERT_EQ(t.code, 0);
  EXPECT_EQ(t.text, u"我们的学校and more 学校");
  struct Expected {
    std::u16string source;
    uint16_t source_start, target_start;
    std::u16string fourth;
    uint8_t pos;
  };
  // 私たち shrinks from three units to two, so every later word stands one unit earlier in the
  // target: の goes from 3 to 2 and the last 学校 from 15 to 14.
  const Expected expected[] = {{u"私たち", 0, 0, u"我们", kNoun},
                               {u"の", 3, 2, u"的", 0},
                               {u"学校", 4, 3, u"学校", kNoun},
                               {u"and", 6, 5, u"and", 0},
                               {u" ", 9, 8, u" ", 0},
                               {u"more", 10, 9, u"more", 0},
                               {u" ", 14, 13, u" ", 0},
                               {u"学校", 15, 14, u"学校", kNoun}};
  auto records = ReadWordRecords(t.words);
  ASSERT_EQ(records.size(), std::size(expected));
  for (size_t i = 0; i < records.size(); ++i) {
    const WordRecord& r = records[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(r.source, e.source);
    EXPECT_EQ(r.source_start, e.source_start);
    // Both ends are inclusive: 私たち runs from 0 to 2, and its translation 我们 from 0 to 1.
    EXPECT_EQ(r.source_end, e.source_start + e.source.size() - 1);
    EXPECT_EQ(r.target_start, e.target_start);
    EXPECT_EQ(r.target_end, e.target_start + e.fourth.size() - 1);
    EXPECT_EQ(r.fourth, e.fourth);
    EXPECT_EQ(r.pos, e.pos);
  }
}

TEST_F(EngineSdkTest, LookupFillsEntriesSensesAndDictionaryFields) {
  int32_t code = -1;
  auto entries = Lookup(u"彼女", u"", kSystem, true, &code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].headword, u"彼女");
  EXPECT_EQ(entries[0].reading, u"かのじょ");
  EXPECT_EQ(entries[0].kind, kSystem);
  EXPECT_EQ(entries[0].sub_id, 0);
  ASSERT_EQ(entries[0].senses.size(), 1u);
  EXPECT_EQ(entries[0].senses[0].pos, kNoun);
  EXPECT_EQ(entries[0].senses[0].translations, (std::vector<std::u16string>{u"她", u"女朋友"}));
  // The mark goes with the number of translations: nonzero for the two here, 0 for the single one
  // of 学生 below.
  EXPECT_NE(entries[0].senses[0].mark, 0) << "a choice among several translations";

  // An empty headword makes the reading the key, and the entry returned still carries its
  // headword.
  entries = Lookup(u"", u"がくせい", kSystem, true, &code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].headword, u"学生");
  EXPECT_EQ(entries[0].senses[0].mark, 0) << "a single translation";

  // A katakana word comes as a reading key and finds its entry.
  entries = Lookup(u"", u"コンピューター", kSystem, true, &code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].headword, u"コンピューター");

  // Without exact matching every word that begins with the key is found, the key itself first.
  entries = Lookup(u"日本", u"", kSystem, false, &code);
  ASSERT_EQ(code, 0);
  std::vector<std::u16string> headwords;
  for (const auto& e : entries) headwords.push_back(e.headword);
  EXPECT_EQ(headwords, (std::vector<std::u16string>{u"日本", u"日本人", u"日本語"}))
      << "prefix search";

  // "All" lists the user dictionary first.
  ASSERT_EQ(AddWord(u"日本", u"にほん", {kNoun}, u"扶桑"), 0);
  entries = Lookup(u"日本", u"", kAll, true, &code);
  ASSERT_EQ(code, 0);
  // The same headword in two dictionaries gives two entries; they are not merged into one.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, kUser);
  EXPECT_EQ(entries[1].kind, kSystem);
  // Finding nothing is an error code with a count of 0, not a success with an empty list.
  EXPECT_EQ(Lookup(u"日本", u"", kTechnical, true, &code).size(), 0u);
  EXPECT_NE(code, 0) << "no technical dictionary";

  // A prefix that matches many words gives at most 20 entries.
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(AddWord(u"語" + std::u16string(1, u'一' + i), u"ご", {kNoun}, u"词"), 0);
  }
  EXPECT_EQ(Lookup(u"語", u"", kUser, false, &code).size(), 20u);
}

TEST_F(EngineSdkTest, LookupWritesOnlyItsEntriesAndZeroesTheirUnusedBytes) {
  std::vector<uint8_t> buffer(kLookupBytes, 0xCD);
  // An inexact lookup, because it gives three entries and so shows the gaps between entries as
  // well.
  ASSERT_EQ(sdk_.LookupDictionary6(kKey, u"日本", u"", kSystem, 0, 0, buffer.data(), 1, 0), 0);
  ASSERT_EQ(Read32(buffer, 0), 3);
  // These loops check the gaps that ReadLookupEntries passes over: the rest of the header, the 512
  // bytes before the headword, the tail after sub_id, and the bytes of a sense between its
  // translation count and its lengths.
  for (size_t i = 4; i < 80; ++i) ASSERT_EQ(buffer[i], 0) << i;
  for (size_t entry = 0; entry < 3; ++entry) {
    size_t at = 80 + 44'496 * entry;
    for (size_t i = 0; i < 512; ++i) ASSERT_EQ(buffer[at + i], 0) << entry << ":" << i;
    for (size_t i = 44'428; i < 44'496; ++i) ASSERT_EQ(buffer[at + i], 0) << entry << ":" << i;
    size_t sense = at + 1540;
    for (size_t i = 8; i < 776; ++i) ASSERT_EQ(buffer[sense + i], 0) << entry << ":" << i;
    // The place for a second sense begins with its part of speech, which must read 0 when the word
    // has only one sense.
    EXPECT_EQ(Read32(buffer, at + 1540 + 5'360), 0) << "no second sense";
  }
  // Three entries end at 80 + 3 * 44,496 = 133,568, and the 0xCD fill must begin right there.
  EXPECT_EQ(buffer[80 + 3 * 44'496], 0xCD) << "nothing past the last entry";
  EXPECT_EQ(buffer[kLookupBytes - 1], 0xCD);
}

TEST_F(EngineSdkTest, LookupRefusesBadArguments) {
  int32_t code = -1;
  // A valid call that finds nothing; the calls after it are refused for their arguments.
  EXPECT_TRUE(Lookup(u"存在しない語", u"", kAll, true, &code).empty());
  EXPECT_NE(code, 0);
  // Valid selectors run from 1 to 4, so 0 and 5 lie just outside.
  for (int32_t selector : {0, 5, -1}) {
    Lookup(u"学生", u"", selector, true, &code);
    EXPECT_NE(code, 0) << selector;
  }
  // Either key may be empty, but not both.
  Lookup(u"", u"", kAll, true, &code);
  EXPECT_NE(code, 0) << "no key";
  EXPECT_NE(sdk_.LookupDictionary6(kKey, u"学生", u"", kAll, 0, 1, nullptr, 1, 0), 0);
  std::vector<uint8_t> buffer(kLookupBytes);
  EXPECT_NE(sdk_.LookupDictionary6(99, u"学生", u"", kAll, 0, 1, buffer.data(), 1, 0), 0);
}

TEST_F(EngineSdkTest, UserWordsChangeTranslationAndSurviveAReload) {
  // The state before the word exists: it passes through unchanged, and です still moves in front of
  // it as 是.
  ASSERT_EQ(Translate(u"ペララムです").text, u"是ペララム");
  // A semicolon separates translations, and a double one starts the next group. Groups pair with
  // the codes in order: the noun gets 佩拉姆 and 佩兰, the verb gets 翻译.
  ASSERT_EQ(AddWord(u"ペララム", u"ぺららむ", {kNoun, kVerb}, u"佩拉姆;佩兰;;翻译"), 0);
  Translation t = Translate(u"ペララムです");
  EXPECT_EQ(t.text, u"是佩拉姆");
  auto records = ReadWordRecords(t.words);
  ASSERT_EQ(records.size(), 2u);
  // Record 0 is 是, which stands first in the translation, so the user word is record 1.
  EXPECT_EQ(records[1].kind, kUser);
  EXPECT_EQ(records[1].pos, kNoun);

  Reload();
  EXPECT_EQ(Translate(u"ペララムです").text, u"是佩拉姆");
  int32_t code = -1;
  auto entries = Lookup(u"ペララム", u"", kUser, true, &code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(entries[0].senses.size(), 2u);
  EXPECT_EQ(entries[0].senses[0].pos, kNoun);
  EXPECT_EQ(entries[0].senses[0].translations, (std::vector<std::u16string>{u"佩拉姆", u"佩兰"}));
  EXPECT_EQ(entries[0].senses[1].pos, kVerb);
  EXPECT_EQ(entries[0].senses[1].translations, (std::vector<std::u16string>{u"翻译"}));
  // A name with a leading dot would be the remains of a save that was not completed or not cleaned
  // up.
  for (const auto& entry : std::filesystem::directory_iterator(user_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "a temporary file is left";
  }

  ASSERT_EQ(sdk_.DeleteWordM(kKey, u"ペララム", u"ぺららむ", kUser, 0), 0);
  EXPECT_EQ(Translate(u"ペララムです").text, u"是ペララム");
  EXPECT_NE(sdk_.DeleteWordM(kKey, u"ペララム", u"ぺららむ", kUser, 0), 0) << "gone already";
  // The deletion must have reached the file too, or the word would come back with the reload.
  Reload();
  EXPECT_EQ(Translate(u"ペララムです").text, u"是ペララム");
}

TEST_F(EngineSdkTest, AddingAWordRefusesBadInputAndChangesNothing) {
  std::array<int32_t, 5> noun{kNoun};
  // A part of speech takes one byte in a word record, and 300 does not fit.
  std::array<int32_t, 5> wide_code{300};
  std::u16string too_long(81, u'長');
  struct Case {
    const char* what;
    const char16_t* headword;
    const char16_t* reading;
    int32_t kind;
    int32_t sub_id;
    const int32_t* codes;
    const char16_t* translation;
  };
  // Apart from the wrong kind and the second user dictionary, the cases break limits of the
  // format. Five codes allow five groups, and a sense has room for eight translations. Tabs and
  // line ends separate the fields and lines of the dictionary file, so a word containing one could
  // not be read back.
  const Case cases[] = {
      {"system kind", u"語", u"ご", kSystem, 0, noun.data(), u"词"},
      {"second user dictionary", u"語", u"ご", kUser, 1, noun.data(), u"词"},
      {"no codes", u"語", u"ご", kUser, 0, nullptr, u"词"},
      {"code beyond a byte", u"語", u"ご", kUser, 0, wide_code.data(), u"词"},
      {"no translation", u"語", u"ご", kUser, 0, noun.data(), u""},
      {"null translation", u"語", u"ご", kUser, 0, noun.data(), nullptr},
      {"only separators", u"語", u"ご", kUser, 0, noun.data(), u";;;"},
      {"six groups", u"語", u"ご", kUser, 0, noun.data(), u"a;;b;;c;;d;;e;;f"},
      {"nine translations", u"語", u"ご", kUser, 0, noun.data(), u"1;2;3;4;5;6;7;8;9"},
      {"TAB in headword", u"語\t", u"ご", kUser, 0, noun.data(), u"词"},
      {"line end in translation", u"語", u"ご", kUser, 0, noun.data(), u"词\n"},
      {"headword too long", too_long.c_str(), u"ご", kUser, 0, noun.data(), u"词"},
      {"neither headword nor reading", u"", u"", kUser, 0, noun.data(), u"词"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(
        sdk_.AddWordM(kKey, c.headword, c.reading, c.kind, c.sub_id, c.codes, c.translation, 0, 1),
        0)
        << c.what;
  }
  // No earlier word was added, so the file must not exist at all; the lookup after it checks the
  // dictionary in memory.
  EXPECT_FALSE(std::filesystem::exists(user_ / "lexicon.txt"));
  int32_t code = -1;
  Lookup(u"語", u"", kUser, true, &code);
  EXPECT_NE(code, 0);
}

TEST_F(EngineSdkTest, AFailedWriteKeepsTheOldDictionary) {
  ASSERT_EQ(AddWord(u"ペララム", u"ぺららむ", {kNoun}, u"佩拉姆"), 0);
  auto before = ReadWholeFile(user_ / "lexicon.txt");
  {
    // The limit holds for the whole process, so the block ends it before the checks below.
    // Replacing, adding and deleting each have to fail.
    FileSizeLimit writes_fail;
    EXPECT_NE(AddWord(u"ペララム", u"ぺららむ", {kNoun}, u"别的"), 0);
    EXPECT_NE(AddWord(u"新語", u"しんご", {kNoun}, u"新词"), 0);
    EXPECT_NE(sdk_.DeleteWordM(kKey, u"ペララム", u"ぺららむ", kUser, 0), 0);
  }
  // The dictionary in memory must match the file again: the old translation holds, and 新語, whose
  // addition failed, passes through.
  EXPECT_EQ(Translate(u"ペララム新語").text, u"佩拉姆新語");
  EXPECT_EQ(ReadWholeFile(user_ / "lexicon.txt"), before);
}

// A batch changes what it can at once, word by word, and reaches the file
// only when saved; a failed save takes back every change not yet written.
TEST_F(EngineSdkTest, BatchesCountAtOnceAndAreWrittenOnlyWhenSaved) {
  const std::array<int32_t, 5> noun{kNoun};
  // The second word has a tab in its headword and the fourth has no codes, so good and bad words
  // alternate.
  const sdk::UserWordM added[] = {
      {u"ペララム", u"ぺららむ", noun.data(), u"佩拉姆"},
      {u"語\t", u"ご", noun.data(), u"词"},
      {u"新語", u"しんご", noun.data(), u"新词"},
      {u"語", u"ご", nullptr, u"词"},
  };
  std::array<int32_t, 4> results{-1, -1, -1, -1};
  ASSERT_EQ(sdk_.AddWordsM(kKey, kUser, 0, added, 4, results.data(), 0), 0);
  // The call itself answers 0 and each word gets its own code in results, 2 for the refused ones.
  // A bad word does not stop those after it.
  EXPECT_EQ(results, (std::array<int32_t, 4>{0, 2, 0, 2}));
  int32_t code = -1;
  EXPECT_EQ(Lookup(u"新語", u"", kUser, true, &code).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(user_ / "lexicon.txt")) << "written before the save";

  // A deletion goes by headword and reading, so codes and translation may be null.
  const sdk::UserWordM removed[] = {{u"新語", u"しんご", nullptr, nullptr},
                                    {u"無い", u"ない", nullptr, nullptr}};
  std::array<int32_t, 2> gone{-1, -1};
  // The last argument asks for the save, which also writes the words added by the earlier batch.
  ASSERT_EQ(sdk_.DeleteWordsM(kKey, kUser, 0, removed, 2, gone.data(), 1), 0);
  // 7 is the answer for a word that is not in the dictionary; the save still goes ahead.
  EXPECT_EQ(gone, (std::array<int32_t, 2>{0, 7}));
  Reload();
  EXPECT_EQ(Lookup(u"ペララム", u"", kUser, true, &code).size(), 1u);
  EXPECT_TRUE(Lookup(u"新語", u"", kUser, true, &code).empty());

  // Unsaved changes of several batches go back together when the save fails.
  const auto before = ReadWholeFile(user_ / "lexicon.txt");
  // Adds 新語 again and then deletes ペララム, both unsaved, so the failed save has an addition and a
  // deletion to take back.
  ASSERT_EQ(sdk_.AddWordsM(kKey, kUser, 0, &added[2], 1, results.data(), 0), 0);
  // A batch of no words needs no results array, and it must not drop the changes still waiting.
  ASSERT_EQ(sdk_.DeleteWordsM(kKey, kUser, 0, removed, 0, nullptr, 0), 0);
  ASSERT_EQ(sdk_.DeleteWordsM(kKey, kUser, 0, added, 1, results.data(), 0), 0);
  {
    FileSizeLimit writes_fail;
    // An empty batch with the save flag only writes what is pending. Its code 10 tells the failed
    // write from the 2 given for bad arguments.
    EXPECT_EQ(sdk_.AddWordsM(kKey, kUser, 0, nullptr, 0, nullptr, 1), 10);
  }
  EXPECT_EQ(Lookup(u"ペララム", u"", kUser, true, &code).size(), 1u);
  EXPECT_TRUE(Lookup(u"新語", u"", kUser, true, &code).empty());
  EXPECT_EQ(ReadWholeFile(user_ / "lexicon.txt"), before);

  // A list the library cannot read is refused as a whole.
  EXPECT_EQ(sdk_.AddWordsM(kKey, kUser, 0, nullptr, 1, results.data(), 1), 2);
  EXPECT_EQ(sdk_.AddWordsM(kKey, kUser, 0, added, -1, results.data(), 1), 2);
  EXPECT_EQ(sdk_.AddWordsM(kKey, kSystem, 0, added, 1, results.data(), 1), 2);
  // With a word in the list, a null results array is refused, since the word's own code would have
  // nowhere to go.
  EXPECT_EQ(sdk_.DeleteWordsM(kKey, kUser, 0, removed, 1, nullptr, 1), 2);
}

TEST_F(EngineSdkTest, MarkerWordIsFoundWithAnEmptyHeadwordAndTheDictionaryWalksBothWays) {
  // The headword may be empty as long as there is a reading. This entry serves as the fixed
  // starting point for walking the whole user dictionary.
  ASSERT_EQ(AddWord(u"", kMarkerReading, {kNoun}, u"Halvorn"), 0);
  ASSERT_EQ(AddWord(u"", kMarkerReading, {kNoun}, u"Halvorn"), 0) << "adding again is harmless";
  // A lookup result doubles as a position: the walk calls take such a buffer and return the
  // neighbour of the entry in it.
  std::vector<uint8_t> marker(kLookupBytes);
  ASSERT_EQ(sdk_.LookupDictionary6(kKey, u"", kMarkerReading, kUser, 0, 1, marker.data(), 1, 0), 0);
  auto found = ReadLookupEntries(marker);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].headword, u"");
  EXPECT_EQ(found[0].reading, kMarkerReading);
  EXPECT_EQ(found[0].senses[0].translations, (std::vector<std::u16string>{u"Halvorn"}));

  // Walking an empty dictionary from the marker gives nothing either way.
  std::vector<uint8_t> next(kLookupBytes);
  // Direction 1 goes to the next entry and 2 to the previous one. With only the marker there, both
  // ends are reached at once.
  EXPECT_NE(sdk_.GetPrevNextWordData3(kKey, marker.data(), 1, next.data(), 0), 0);
  EXPECT_NE(sdk_.GetPrevNextWordData3(kKey, marker.data(), 2, next.data(), 0), 0);

  // Added out of order on purpose, so that the walk shows sorting and not the order of entry.
  const std::u16string words[] = {u"甲", u"乙", u"丙"};
  for (const auto& word : words) ASSERT_EQ(AddWord(word, u"よみ", {kNoun}, word + u"译"), 0);

  auto walk = [&](const std::vector<uint8_t>& from, int32_t direction) {
    std::vector<std::u16string> seen;
    std::vector<uint8_t> current = from;
    // The bound of ten steps ends the loop even if a walk went in circles; the dictionary holds at
    // most four entries here.
    for (int steps = 0; steps < 10; ++steps) {
      // One buffer for both sides, as a caller may pass.
      if (sdk_.GetPrevNextWordData3(kKey, current.data(), direction, current.data(), 0) != 0) {
        break;
      }
      auto entries = ReadLookupEntries(current);
      EXPECT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].kind, kUser);
      seen.push_back(entries[0].headword);
    }
    return seen;
  };
  // Walk order is code-unit order: 丙 U+4E19 < 乙 U+4E59 < 甲 U+7532.
  auto forward = walk(marker, 1);
  // The marker itself is not listed, because a walk starts with the neighbour of the entry it is
  // given.
  EXPECT_EQ(forward, (std::vector<std::u16string>{u"丙", u"乙", u"甲"}));
  EXPECT_TRUE(walk(marker, 2).empty()) << "the marker comes first";

  std::vector<uint8_t> last(kLookupBytes);
  ASSERT_EQ(sdk_.LookupDictionary6(kKey, u"甲", u"", kUser, 0, 1, last.data(), 1, 0), 0);
  // Going backwards ends at the marker, whose empty headword sorts before the others and is the
  // last thing seen.
  EXPECT_EQ(walk(last, 2), (std::vector<std::u16string>{u"乙", u"丙", u""}));

  // The walk goes on from a word deleted under it.
  ASSERT_EQ(sdk_.DeleteWordM(kKey, u"甲", u"よみ", kUser, 0), 0);
  // The buffer still describes the deleted 甲. The result stays the same because the place is found
  // by sorting order, without the entry itself having to exist.
  EXPECT_EQ(walk(last, 2), (std::vector<std::u16string>{u"乙", u"丙", u""}));

  // Bad walks.
  std::vector<uint8_t> empty(kLookupBytes, 0);
  EXPECT_NE(sdk_.GetPrevNextWordData3(kKey, empty.data(), 1, next.data(), 0), 0) << "no entry";
  EXPECT_NE(sdk_.GetPrevNextWordData3(kKey, marker.data(), 3, next.data(), 0), 0);
  EXPECT_NE(sdk_.GetPrevNextWordData3(kKey, nullptr, 1, next.data(), 0), 0);
  EXPECT_NE(sdk_.GetPrevNextWordData3(kKey, marker.data(), 1, nullptr, 0), 0);
  std::vector<uint8_t> unterminated = marker;
  // Overwrites the reading of the first entry, 256 units from 80 + 1,024, leaving no zero in it.
  // The library must refuse such a field instead of reading on into the senses.
  std::fill(unterminated.begin() + 80 + 1024, unterminated.begin() + 80 + 1536, 0x41);
  EXPECT_NE(sdk_.GetPrevNextWordData3(kKey, unterminated.data(), 1, next.data(), 0), 0);
}

TEST_F(EngineSdkTest, ChosenTranslationWinsUntilForgotten) {
  // Without a choice, the first translation listed is used; 女朋友 is the second.
  ASSERT_EQ(Translate(u"彼女").text, u"她");
  ASSERT_EQ(sdk_.SetUserFirstPriorityTranslation(kKey, u"彼女", u"かのじょ", kSystem, 0, kNoun,
                                                 u"女朋友"),
            0);
  EXPECT_EQ(Translate(u"彼女").text, u"女朋友");
  auto records = ReadWordRecords(Translate(u"彼女").words);
  ASSERT_EQ(records.size(), 1u);
  // The record must name the translation that was used, not the dictionary's first one.
  EXPECT_EQ(records[0].fourth, u"女朋友");

  // Without a learning folder the choice lasts while the session does.
  ASSERT_EQ(sdk_.CloseEngineM(kKey), 0);
  ASSERT_EQ(sdk_.OpenEngine(kKey), 0);
  EXPECT_EQ(Translate(u"彼女").text, u"女朋友");
  // A choice among another kind's translations leaves this one alone.
  ASSERT_EQ(
      sdk_.SetUserFirstPriorityTranslation(kKey, u"彼女", u"かのじょ", kUser, 0, kNoun, nullptr),
      0);
  EXPECT_EQ(Translate(u"彼女").text, u"女朋友");
  // A null translation forgets the choice for this word, kind and part of speech, and the first
  // translation comes back.
  ASSERT_EQ(
      sdk_.SetUserFirstPriorityTranslation(kKey, u"彼女", u"かのじょ", kSystem, 0, kNoun, nullptr),
      0);
  EXPECT_EQ(Translate(u"彼女").text, u"她");
  // A choice that is not among the word's translations changes nothing.
  ASSERT_EQ(
      sdk_.SetUserFirstPriorityTranslation(kKey, u"彼女", u"かのじょ", kSystem, 0, kNoun, u"别人"),
      0);
  // The call still answered 0: an unlisted translation is ignored without an error, whereas the
  // unknown kind 7 below gives one.
  EXPECT_EQ(Translate(u"彼女").text, u"她");
  EXPECT_NE(sdk_.SetUserFirstPriorityTranslation(kKey, u"彼女", u"かのじょ", 7, 0, kNoun, u"她"),
            0);
}

TEST_F(EngineSdkTest, ChoicesInALearningFolderSurviveAReload) {
  auto learning = FreshFolder("learning");
  ASSERT_EQ(sdk_.SetUserLearningDataPath(kKey, Wide(learning).c_str()), 0);
  ASSERT_EQ(sdk_.SetUserFirstPriorityTranslation(kKey, u"彼女", u"かのじょ", kSystem, 0, kNoun,
                                                 u"女朋友"),
            0);
  // Drops the choices held in memory, so only the learning folder can bring them back.
  Reload();
  EXPECT_EQ(Translate(u"彼女").text, u"她") << "not yet told the learning folder";
  ASSERT_EQ(sdk_.SetUserLearningDataPath(kKey, Wide(learning).c_str()), 0);
  EXPECT_EQ(Translate(u"彼女").text, u"女朋友");
  // An empty path takes the learning folder away; the folder keeps its choices.
  ASSERT_EQ(sdk_.SetUserLearningDataPath(kKey, u""), 0);
  // Choices read from the folder stop counting as soon as it is taken away.
  EXPECT_EQ(Translate(u"彼女").text, u"她");
  ASSERT_EQ(sdk_.SetUserLearningDataPath(kKey, Wide(learning).c_str()), 0);
  EXPECT_EQ(Translate(u"彼女").text, u"女朋友");

  EXPECT_NE(sdk_.SetUserLearningDataPath(kKey, Wide(learning / "missing").c_str()), 0);
  WriteFile(learning / "priorities.txt", "damaged\n");
  // Reloaded so that the choice from the intact file is no longer in memory and cannot hide what
  // the damaged one does.
  Reload();
  EXPECT_NE(sdk_.SetUserLearningDataPath(kKey, Wide(learning).c_str()), 0);
  EXPECT_EQ(Translate(u"彼女").text, u"她");

  // A choices file that cannot be read is refused, not taken as empty (which
  // would overwrite it at the next choice).
  auto unreadable = FreshFolder("unreadable");
  // A folder in the file's place cannot be read as a file even by a privileged user, for whom
  // removed read permission would change nothing.
  std::filesystem::create_directory(unreadable / "priorities.txt");
  EXPECT_NE(sdk_.SetUserLearningDataPath(kKey, Wide(unreadable).c_str()), 0);
  // The refused call must leave what it found in place and not put a new file there.
  EXPECT_TRUE(std::filesystem::is_directory(unreadable / "priorities.txt"));
}

TEST_F(EngineSdkTest, UserDictionaryChangedOnDiskIsReadAgain) {
  ASSERT_EQ(AddWord(u"ペララム", u"ぺららむ", {kNoun}, u"佩拉姆"), 0);
  // Clearing the folder's files, as the dictionary tools do, empties it.
  std::filesystem::remove(user_ / "lexicon.txt");
  // Naming the same folder again makes the library read it anew. A missing file is accepted here
  // and means an empty dictionary.
  ASSERT_EQ(sdk_.SetUserDictPathM(kKey, user_.c_str()), 0);
  EXPECT_EQ(Translate(u"ペララム").text, u"ペララム");
  WriteFile(user_ / "lexicon.txt", "ペララム\tぺららむ\tNoun\t新译\n");
  ASSERT_EQ(sdk_.SetUserDictPathM(kKey, user_.c_str()), 0);
  EXPECT_EQ(Translate(u"ペララム").text, u"新译");

  // The line has only headword and reading, without part of speech and translation.
  WriteFile(user_ / "lexicon.txt", "ペララム\tぺららむ\n");
  EXPECT_NE(sdk_.SetUserDictPathM(kKey, user_.c_str()), 0) << "damaged";
  EXPECT_NE(sdk_.SetUserDictPathM(kKey, (user_ / "missing").c_str()), 0);
  EXPECT_NE(sdk_.SetUserDictPathM(kKey, ""), 0);
  EXPECT_NE(sdk_.SetUserDictPathM(kKey, nullptr), 0);
  // The system dictionary is read from the same file format, so the damaged line is refused there
  // too.
  EXPECT_NE(sdk_.SetBasicDictPathM(kKey, user_.c_str()), 0) << "damaged";
  std::filesystem::remove(user_ / "lexicon.txt");
  std::filesystem::create_directory(user_ / "lexicon.txt");
  // Not the same as a missing file: something is there but cannot be read, so the call fails
  // instead of starting empty.
  EXPECT_NE(sdk_.SetUserDictPathM(kKey, user_.c_str()), 0) << "a folder in the file's place";
}

TEST_F(EngineSdkTest, CallsFromSeveralThreadsAtOnceKeepTheStateSound) {
  // Callers are meant to serialise their calls; the library must survive
  // those that do not.
  constexpr int kThreads = 4, kRounds = 20;
  std::vector<std::thread> threads;
  // Each thread counts in its own element and the counts are compared after the join, so no lock
  // is needed.
  std::vector<int> failures(kThreads, 0);
  for (int n = 0; n < kThreads; ++n) {
    threads.emplace_back([&, n] {
      // Each thread has a word of its own, 語 and one further character, so no thread deletes what
      // another is translating.
      std::u16string word = u"語" + std::u16string(1, u'一' + n);
      std::array<int32_t, 5> codes{kNoun};
      // Buffers are per thread; only the library and its state are shared.
      std::vector<char16_t> output(kOutputUnits);
      std::vector<uint8_t> words(kWordBytes);
      for (int round = 0; round < kRounds; ++round) {
        failures[n] +=
            sdk_.AddWordM(kKey, word.c_str(), u"ご", kUser, 0, codes.data(), u"词", 0, 1) != 0;
        failures[n] +=
            sdk_.TranslateSentence3(kKey, (word + u"は学生です。").c_str(), output.data(),
                                    kOutputUnits, words.data(), kWordBytes, 0, 0, 0, 0, 0) != 0;
        // The added word becomes 词, は has no translation, and です moves before 学生. A result mixed
        // with another call's would differ from this text.
        failures[n] += std::u16string(output.data()) != u"词是学生。";
        failures[n] += sdk_.DeleteWordM(kKey, word.c_str(), u"ご", kUser, 0) != 0;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  int32_t code = -1;
  Lookup(u"語", u"", kUser, false, &code);
  EXPECT_NE(code, 0) << "every word added was deleted";
  // The second lookup runs on what the file holds, so a deletion lost on disk would show here.
  Reload();
  Lookup(u"語", u"", kUser, false, &code);
  EXPECT_NE(code, 0);
}

TEST_F(EngineSdkTest, SentenceExtractionAndPlainTranslation) {
  std::vector<char16_t> output(64);
  int32_t used = -1;
  ASSERT_EQ(sdk_.ExtractSentenceWM(kKey, u"学生です。」次の文。", output.data(), 64, &used), 0);
  EXPECT_EQ(std::u16string(output.data()), u"学生です。」");
  // The closing bracket after the full stop still belongs to the sentence: five units up to 。 and
  // one for 」.
  EXPECT_EQ(used, 6);
  // Text without an end mark is taken whole, and the caller may pass null if it does not want the
  // length.
  ASSERT_EQ(sdk_.ExtractSentenceWM(kKey, u"終わりなし", output.data(), 64, nullptr), 0);
  EXPECT_EQ(std::u16string(output.data()), u"終わりなし");
  EXPECT_NE(sdk_.ExtractSentenceWM(kKey, u"学生です。", output.data(), 3, &used), 0);

  // Gives the same text as TranslateSentence3 does for this sentence, but without word records.
  ASSERT_EQ(sdk_.SimpleTransSentM(kKey, u"私は学生です。", output.data(), 64, 0), 0);
  EXPECT_EQ(std::u16string(output.data()), u"我是学生。");
  EXPECT_NE(sdk_.SimpleTransSentM(99, u"私", output.data(), 64, 0), 0);
}

}  // namespace
}  // namespace pellam::standins::testing
