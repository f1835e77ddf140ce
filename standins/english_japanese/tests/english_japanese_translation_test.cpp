// Everyday sentences through the English to Japanese and Japanese to English
// sessions with their own system dictionaries: English words match between
// word boundaries whatever their case; English output is spaced and its
// sentence starts with a capital.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/atomic_file.h"
#include "platform/text/utf.h"
#include "standins/common/sdk_result.h"
#include "standins/engine/engine_session.h"

namespace pellam::standins {
namespace {

constexpr uint32_t kKey = 1;

std::filesystem::path DataFolder() {
  return std::filesystem::path(PELLAM_SOURCE_DIR) / "standins/english_japanese/data";
}

struct Case {
  const char16_t* source;
  const char16_t* translation;
};

TEST(EnglishToJapaneseTest, WordsMatchWholeAndWhateverTheirCase) {
  EngineSession session(DataFolder() / "eng_jpn", SourceLanguage::kEnglish);
  session.OpenEngine(kKey);
  const Case cases[] = {
      {u"I like cats.", u"私好きcats."},
      {u"I like cat.", u"私好き猫."},
      {u"THE CAT", u"THE猫"},
      {u"Thank you!", u"ありがとう!"},
      // "cat" inside a longer word, "I" inside "Ice": left alone
      {u"Category Ice", u"CategoryIce"},
      {u"Tom read a book.", u"Tom読むa本."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(session.Translate(kKey, c.source).text), ToUtf8(c.translation))
        << ToUtf8(c.source);
  }
}

TEST(EnglishToJapaneseTest, WordRecordsPointAtTheirEnglish) {
  EngineSession session(DataFolder() / "eng_jpn", SourceLanguage::kEnglish);
  session.OpenEngine(kKey);
  const std::u16string source = u"My Friend";
  Translation translation = session.Translate(kKey, source);
  ASSERT_EQ(translation.words.size(), 2u);
  EXPECT_EQ(source.substr(translation.words[1].source_start, translation.words[1].source_length),
            u"Friend");
  EXPECT_EQ(translation.words[1].translation, u"友達");
  EXPECT_EQ(translation.text.substr(translation.words[1].target_start,
                                    translation.words[1].target_length),
            u"友達");
}

TEST(JapaneseToEnglishTest, SentencesComeOutSpacedInEnglishOrder) {
  EngineSession session(DataFolder() / "jpn_eng", SourceLanguage::kJapanese,
                        TargetLanguage::kEnglish);
  session.OpenEngine(kKey);
  const Case cases[] = {
      {u"私は学生です。", u"I am student."},
      {u"彼女は先生です。", u"She is teacher."},
      {u"私は毎日コーヒーを飲みます。", u"I every day drink coffee."},
      {u"彼女は私の友達です。", u"She is my friend."},
      {u"あなたは学生ですか。", u"You are student?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(session.Translate(kKey, c.source).text), ToUtf8(c.translation))
        << ToUtf8(c.source);
  }
}

}  // namespace
}  // namespace pellam::standins

namespace pellam::standins {
namespace {

// A user dictionary kept as a file of its own, as the user-data catalogue
// makes it: its header line, then lexicon lines.
class UserDictionaryFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    Write("# Pellam user data\nApple\t\tNoun\t林檎\n");
    session_.OpenEngine(kKey);
    session_.AddUserDictionary(kKey, file_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void Write(std::string_view text) { WriteFileAtomically(file_, text); }
  std::string Read() const {
    auto bytes = ReadWholeFile(file_);
    return {bytes.begin(), bytes.end()};
  }
  std::string Translate(std::u16string_view source) {
    return ToUtf8(session_.Translate(kKey, source).text);
  }

  const std::filesystem::path folder_ = std::filesystem::temp_directory_path() / "user-file";
  const std::filesystem::path file_ = folder_ / "Mine.zduej";
  EngineSession session_{DataFolder() / "eng_jpn", SourceLanguage::kEnglish};
};

TEST_F(UserDictionaryFileTest, EnglishUserWordsMatchWhateverTheirCase) {
  const Case cases[] = {{u"Apple", u"林檎"}, {u"apple", u"林檎"}, {u"APPLE pie", u"林檎pie"}};
  for (const auto& c : cases) EXPECT_EQ(Translate(c.source), ToUtf8(c.translation));
  // An entry of exactly the sentence's case wins over one of another case.
  Write("# Pellam user data\nApple\t\tNoun\t林檎\napple\t\tNoun\tりんご\n");
  EXPECT_EQ(Translate(u"apple"), "りんご");
  EXPECT_EQ(Translate(u"Apple"), "林檎");
  EXPECT_EQ(Translate(u"aPPLE"), "林檎");  // the first in key order
}

TEST_F(UserDictionaryFileTest, SavingKeepsTheHeaderLine) {
  session_.PutUserWord(kKey, 0, {u"Pellam", u"", {{kNounPos, {u"ペラム"}, {}}}});
  session_.SaveUserWords(kKey, 0);
  EXPECT_EQ(Read(), "# Pellam user data\nApple\t\tNoun\t林檎\nPellam\t\tNoun\tペラム\n");
}

TEST_F(UserDictionaryFileTest, AFileChangedOnDiskIsReadAgainAtTheNextTranslation) {
  EXPECT_EQ(Translate(u"Pellam"), "Pellam");
  Write("# Pellam user data\nPellam\t\tNoun\tペラム\n");
  // The user word "Apple" is gone: the system dictionary's "apple" answers.
  EXPECT_EQ(Translate(u"Pellam apple"), "ペラムりんご");
  // A damaged file keeps the words read before.
  Write("# Pellam user data\nbroken line\n");
  EXPECT_EQ(Translate(u"Pellam"), "ペラム");
}

TEST_F(UserDictionaryFileTest, ChangesNotYetWrittenAreNotLostToTheFileOnDisk) {
  session_.PutUserWord(kKey, 0, {u"Pellam", u"", {{kNounPos, {u"ペラム"}, {}}}});
  Write("# Pellam user data\nOther\t\tNoun\t他\n");
  EXPECT_EQ(Translate(u"Pellam"), "ペラム");
  session_.SaveUserWords(kKey, 0);
  EXPECT_EQ(Read(), "# Pellam user data\nApple\t\tNoun\t林檎\nPellam\t\tNoun\tペラム\n");
}

TEST_F(UserDictionaryFileTest, AMissingPathIsRefused) {
  EXPECT_THROW(session_.AddUserDictionary(kKey, folder_ / "Missing.zduej"), SdkError);
}

}  // namespace
}  // namespace pellam::standins
