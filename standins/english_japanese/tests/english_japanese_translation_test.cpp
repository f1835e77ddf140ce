// Everyday sentences through the English to Japanese and Japanese to English
// sessions with their own system dictionaries: English words match between
// word boundaries whatever their case; English output is spaced and its
// sentence starts with a capital.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text/utf.h"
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
