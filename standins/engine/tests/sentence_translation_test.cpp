// Everyday sentences through the stand-in library's session with its own
// system dictionary: the Chinese they get, and word records that stay exact
// while the grammar reorders words.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/text/utf.h"
#include "standins/engine/engine_session.h"

namespace pellam::standins {
namespace {

constexpr uint32_t kKey = 1;

bool HoldsKana(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char16_t unit) { return unit >= 0x3041 && unit <= 0x30FF; });
}

class SentenceTranslationTest : public ::testing::Test {
 protected:
  SentenceTranslationTest() : session_(std::filesystem::path(PELLAM_SOURCE_DIR) / "standins/engine/data") {
    session_.OpenEngine(kKey);
  }
  EngineSession session_;
};

struct Case {
  const char16_t* japanese;
  const char16_t* chinese;
};

TEST_F(SentenceTranslationTest, EverydaySentencesComeOutInChineseWithoutKana) {
  const Case cases[] = {
      // greetings and set phrases
      {u"おはようございます。", u"早上好。"},
      {u"ありがとうございます。", u"谢谢。"},
      {u"はじめまして、よろしくお願いします。", u"初次见面，请多关照。"},
      // A は B です, its negation and its question
      {u"私は学生です。", u"我是学生。"},
      {u"彼女は私の友達です。", u"她是我的朋友。"},
      {u"私も学生です。", u"我也是学生。"},
      {u"私は学生ではありません。", u"我不是学生。"},
      {u"あなたは先生ですか。", u"你是老师吗？"},
      {u"これは何ですか。", u"这个是什么？"},
      // adjectives
      {u"今日は天気がいいです。", u"今天天气很好。"},
      {u"この料理はとても美味しいです。", u"这个菜很好吃。"},
      {u"昨日は寒かったです。", u"昨天很冷。"},
      // X を V ます: the object after the verb; past, negation, wishes
      {u"日本語を勉強します。", u"学习日语。"},
      {u"私は毎日コーヒーを飲みます。", u"我每天喝咖啡。"},
      {u"友達と映画を見ました！", u"和朋友看了电影！"},
      {u"本を三冊買いました。", u"买了三本书。"},
      {u"日本語が分かりますか。", u"懂日语吗？"},
      {u"お金がありません。", u"没有钱。"},
      {u"日本に行きたいです。", u"想去日本。"},
      {u"一緒に行きましょう。", u"一起去吧。"},
      {u"ここに名前を書いてください。", u"请在这里写名字。"},
      // place and direction
      {u"東京へ行きます。", u"去东京。"},
      {u"学校に行きませんでした。", u"没去学校。"},
      {u"図書館で本を読みます。", u"在图书馆读书。"},
      {u"机の上に本があります。", u"桌子的上面有书。"},
      {u"私は東京に住んでいます。", u"我住在东京。"},
      {u"家に帰ります。", u"回家。"},
      {u"どこに行きますか。", u"去哪里？"},
      {u"朝ご飯を食べて、学校へ行きました。", u"吃早饭，去了学校。"},
      {u"明日は雨が降ります。", u"明天下雨。"},
  };
  for (const auto& c : cases) {
    Translation translation = session_.Translate(kKey, c.japanese);
    EXPECT_EQ(ToUtf8(translation.text), ToUtf8(c.chinese)) << ToUtf8(c.japanese);
    EXPECT_FALSE(HoldsKana(translation.text)) << ToUtf8(c.japanese);
  }
}

// Every word's ranges point at its own text: its translation is where its
// target range says, its source range holds no other word's source, and the
// words cover the translation in order without gaps.
TEST_F(SentenceTranslationTest, WordRecordsStayExactThroughReordering) {
  const std::u16string sentences[] = {
      u"日本語を勉強します。", u"友達と映画を見ました！", u"私は学生ではありません。",
      u"ここに名前を書いてください。", u"本を三冊買いました。", u"ABC を 見ます。"};
  for (const auto& sentence : sentences) {
    Translation translation = session_.Translate(kKey, sentence);
    size_t target = 0;
    std::vector<bool> used(sentence.size(), false);
    for (const TranslatedWord& word : translation.words) {
      EXPECT_EQ(word.target_start, target) << ToUtf8(sentence);
      EXPECT_EQ(translation.text.substr(word.target_start, word.target_length), word.translation);
      ASSERT_LE(word.source_start + word.source_length, sentence.size());
      for (size_t i = word.source_start; i < word.source_start + word.source_length; ++i) {
        EXPECT_FALSE(used[i]) << ToUtf8(sentence) << " unit " << i;
        used[i] = true;
      }
      target += word.target_length;
    }
    EXPECT_EQ(target, translation.text.size()) << ToUtf8(sentence);
  }

  // The object moves after its verb; each keeps its own source.
  Translation moved = session_.Translate(kKey, u"日本語を勉強します。");
  ASSERT_EQ(moved.words.size(), 3u);
  EXPECT_EQ(moved.words[0].translation, u"学习");
  EXPECT_EQ(moved.words[0].source_start, 4u);
  EXPECT_EQ(moved.words[0].source_length, 2u);
  EXPECT_EQ(moved.words[1].translation, u"日语");
  EXPECT_EQ(moved.words[1].source_start, 0u);
  EXPECT_EQ(moved.words[1].target_start, 2u);
}

TEST_F(SentenceTranslationTest, UnknownWordsPassThroughWithRecordsOfTheirOwn) {
  Translation translation = session_.Translate(kKey, u"ペララムを勉強します。");
  EXPECT_EQ(translation.text, u"学习ペララム。");
  ASSERT_EQ(translation.words.size(), 3u);
  const TranslatedWord& unknown = translation.words[1];
  EXPECT_EQ(unknown.entry, nullptr);
  EXPECT_EQ(unknown.translation, u"ペララム");
  EXPECT_EQ(unknown.source_start, 0u);
  EXPECT_EQ(unknown.source_length, 4u);
  EXPECT_EQ(unknown.target_start, 2u);
  // Prefixes other than the polite ones mean something: unknown, they pass
  // through like any other unknown text, where お and ご are left unsaid.
  const Case prefixes[] = {
      {u"相同", u"相同"},
      {u"不列", u"不列"},
      {u"お金です。", u"是钱。"},
  };
  for (const auto& c : prefixes) {
    EXPECT_EQ(ToUtf8(session_.Translate(kKey, c.japanese).text), ToUtf8(c.chinese))
        << ToUtf8(c.japanese);
  }
}

// The Chinese to Japanese library: words by longest match, in their order,
// each with a record that points back at its source; unknown text passes.
TEST(ChineseSourceTest, WordsKeepTheirOrderAndTheirPlace) {
  EngineSession session(std::filesystem::path(PELLAM_BIN_DIR) / "SChineseJapanese/DCT",
                        SourceLanguage::kChinese);
  session.OpenEngine(kKey);
  const struct {
    const char16_t* chinese;
    const char16_t* japanese;
  } cases[] = {
      {u"我是学生。", u"私です学生。"},
      {u"我们喜欢猫。", u"私たち好き猫。"},
      {u"我們喜歡貓。", u"私たち好き猫。"},  // the Traditional forms are known too
      {u"你好，ABC！", u"こんにちは，ABC！"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    const std::u16string_view source = c.chinese;
    const Translation translation = session.Translate(kKey, source);
    EXPECT_EQ(translation.text, c.japanese) << ToUtf8(source);
    size_t source_end = 0;
    for (const TranslatedWord& word : translation.words) {
      EXPECT_EQ(word.source_start, source_end) << ToUtf8(source) << ": words stay in order";
      source_end = word.source_start + word.source_length;
      EXPECT_EQ(translation.text.substr(word.target_start, word.target_length), word.translation);
    }
    EXPECT_EQ(source_end, source.size()) << ToUtf8(source);
  }
  // 学生 is one word, not 学 and 生.
  const Translation student = session.Translate(kKey, u"学生");
  ASSERT_EQ(student.words.size(), 1u);
  EXPECT_EQ(student.words[0].source_length, 2u);
}

}  // namespace
}  // namespace pellam::standins
