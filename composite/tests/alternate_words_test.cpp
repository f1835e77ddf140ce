// Composite alternate words: the target words the input engine's pivot
// alternatives lead to through the output engine, each once, the present
// word first; the result object's reads, matching and choosing.
#include "composite/alternate_words_info_object.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "composite/tests/write_sentence.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"

namespace pellam::composite {
namespace {

using engine::AltWordInfo_X;

AltWordInfo_X Record(std::u16string source, std::u16string target, UINT target_pos = 0) {
  AltWordInfo_X record;
  record.source_text = std::move(source);
  record.target_text = std::move(target);
  record.target_pos = target_pos;
  return record;
}

// An engine whose alternatives are a table by source word; it records what
// it was asked.
class TableEngine final : public ComObject<TableEngine, DispatchImpl<IAlternateWord3>> {
 public:
  explicit TableEngine(std::map<std::u16string, std::vector<std::u16string>> table)
      : table_(std::move(table)) {}

  struct Question {
    std::u16string sentence;
    UINT start, end, pos;
    bool operator==(const Question&) const = default;
  };
  std::vector<Question> asked;

  // Logs the question, cuts the word out of the sentence and answers with one record for each
  // table entry, in table order. The end is exclusive: 2 and 4 in 我是学生。 give 学生. A word the table
  // lacks gets an answer with no records, not an error.
  HRESULT GenerateAlternateWords(BSTR sentence, UINT start, UINT end, UINT pos, BSTR, UINT, UINT,
                                 IDispatch** answer) override {
    const std::u16string text(BstrView(sentence));
    asked.push_back({text, start, end, pos});
    const std::u16string word = text.substr(start, end - start);
    std::vector<AltWordInfo_X> records;
    // Restarts at 100 in each call, so for the word 学生 the output engine gives 學生 100 and 學員 101.
    UINT target_pos = 100;
    for (const std::u16string& target : table_[word]) {
      records.push_back(Record(word, target, target_pos++));
    }
    *answer = MakeComObject<AlternateWordsInfoObject>(std::move(records)).Detach();
    return S_OK;
  }

 private:
  std::map<std::u16string, std::vector<std::u16string>> table_;
};

std::vector<std::u16string> Targets(const std::vector<AltWordInfo_X>& records) {
  std::vector<std::u16string> out;
  for (const AltWordInfo_X& record : records) out.push_back(record.target_text);
  return out;
}

class AlternateWordsTest : public ::testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void TearDown() override { CoUninitialize(); }

  std::vector<AltWordInfo_X> Build(std::u16string_view target_word, UINT start = 2, UINT end = 4) {
    // The 5 is what comes back as target_pos when the present word has to be added to the list.
    const AlternateWordRequest request{u"我是学生。", start, end, kPos, target_word, 5, 2};
    return AlternateWordsInfoObject::Build(Dispatch(input_), Dispatch(output_), request);
  }
  static IDispatch* Dispatch(const ComPtr<TableEngine>& engine) {
    return static_cast<IDispatch*>(engine.Get());
  }

  // The halves differ so that a mix-up shows: the input engine must be asked with 7 and the output
  // engine with 9, while the records keep the whole value.
  static constexpr UINT kPos = (7u << 16) | 9u;
  // Two pivot words (one with blanks around it) that share a translation.
  ComPtr<TableEngine> input_ = MakeComObject<TableEngine>(
      std::map<std::u16string, std::vector<std::u16string>>{{u"学生", {u" 学生 ", u"生徒"}}});
  // Both pivot words lead to 學生, so the four answers hold three different words, in order of first
  // appearance 學生, 學員, 門生.
  ComPtr<TableEngine> output_ =
      MakeComObject<TableEngine>(std::map<std::u16string, std::vector<std::u16string>>{
          {u"学生", {u"學生", u"學員"}}, {u"生徒", {u"學生", u"門生"}}});
};

TEST_F(AlternateWordsTest, EachTargetWordOnceThePresentOneMovedFirst) {
  const std::vector<AltWordInfo_X> records = Build(u"學員");
  EXPECT_EQ(Targets(records), (std::vector<std::u16string>{u"學員", u"學生", u"門生"}))
      << "the present word changes places with the first";
  // The part of speech splits between the engines; pivot words are trimmed.
  EXPECT_EQ(input_->asked, (std::vector<TableEngine::Question>{{u"我是学生。", 2, 4, 7}}));
  // The range 0 to 2 covers exactly the trimmed word. With its blanks, 学生 would be four characters
  // long and the table would not find it.
  EXPECT_EQ(output_->asked,
            (std::vector<TableEngine::Question>{{u"学生", 0, 2, 9}, {u"生徒", 0, 2, 9}}));
  for (const AltWordInfo_X& record : records) {
    EXPECT_EQ(record.source_text, u"学生");
    EXPECT_EQ(record.source_pos, kPos);
    EXPECT_EQ(record.dict_id, 99999u);
    EXPECT_EQ(record.dict_word_len, 2u);
  }
  EXPECT_EQ(records[1].target_pos, 100u) << "the output engine's part of speech";
}

TEST_F(AlternateWordsTest, APresentWordNotFoundIsAddedFirst) {
  const std::vector<AltWordInfo_X> records = Build(u"同學");
  EXPECT_EQ(Targets(records), (std::vector<std::u16string>{u"同學", u"學生", u"學員", u"門生"}));
  // No engine gave 同學, so its part of speech can only come from the request; the engines' own
  // numbers start at 100.
  EXPECT_EQ(records[0].target_pos, 5u);
}

TEST_F(AlternateWordsTest, WordRanges) {
  // The sentence has five characters, so the end 100 is cut to 5. The table has no entry for the
  // longer word, and without pivot words only the present word remains.
  EXPECT_EQ(Targets(Build(u"x", 2, 100)), (std::vector<std::u16string>{u"x"}))
      << "an end beyond the sentence takes the word to its end (学生。, unknown)";
  EXPECT_EQ(input_->asked.back(), (TableEngine::Question{u"我是学生。", 2, 5, 7}));
  // A start at the sentence's end, an empty range and a reversed range: unlike an end that is too
  // large, these leave no word to look up.
  for (auto [start, end] : {std::pair<UINT, UINT>{5, 6}, {3, 3}, {4, 2}}) {
    const std::size_t asked = input_->asked.size();
    try {
      Build(u"x", start, end);
      ADD_FAILURE() << start << ".." << end;
    } catch (const HresultException& e) {
      EXPECT_EQ(e.hr(), E_INVALIDARG);
    }
    EXPECT_EQ(input_->asked.size(), asked) << "no engine is asked";
  }
}

TEST_F(AlternateWordsTest, AnEngineWithoutAlternateWordsIsRefused) {
  // A live COM object with IDispatch but without IAlternateWord3, so the failure comes from the
  // interface query and not from a null pointer. The output engine is a valid one.
  auto not_an_engine = MakeComObject<AlternateWordsInfoObject>(std::vector<AltWordInfo_X>{});
  const AlternateWordRequest request{u"我是学生。", 2, 4, 0, u"學生", 0, 0};
  try {
    AlternateWordsInfoObject::Build(static_cast<IDispatch*>(not_an_engine.Get()), Dispatch(output_),
                                    request);
    ADD_FAILURE();
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_NOINTERFACE);
  }
}

TEST_F(AlternateWordsTest, TheResultObjectReadsMatchesAndChooses) {
  AltWordInfo_X first = Record(u"学生", u"學生", 3);
  first.source_pos = 4;
  auto info = MakeComObject<AlternateWordsInfoObject>(
      std::vector<AltWordInfo_X>{first, Record(u"学生", u"學員")});
  UINT count = 0;
  EXPECT_EQ(info->get_count(&count), S_OK);
  EXPECT_EQ(count, 2u);
  Bstr text;
  EXPECT_EQ(info->GetTrgText(1, text.Receive()), S_OK);
  EXPECT_EQ(text.view(), u"學員");
  for (INT idx : {-1, 2}) {
    UINT value = 0;
    EXPECT_EQ(info->GetTrgPOS(idx, &value), E_INVALIDARG);
    EXPECT_EQ(info->LearnChoice(idx), E_INVALIDARG);
  }
  EXPECT_EQ(info->LearnChoice(1), S_OK);
  EXPECT_EQ(info->EnableAlternate(0, 0), E_NOTIMPL);

  // With any at 0 only record 0 is compared; otherwise a later record may match too. 學員 is record
  // 1, so the second row fails and the third matches.
  const struct {
    const char16_t* source;
    UINT pos;
    const char16_t* target;
    LONG any;
    LONG expected;
  } kMatches[] = {
      {u"学生", 4, u"學生", 0, 1}, {u"学生", 4, u"學員", 0, 0},  // record 1 does not count
      {u"学生", 4, u"學員", 1, 1}, {u"学生", 5, u"學生", 0, 0},  // part of speech
      {u"學生", 4, u"學生", 0, 0},                               // another source word
  };
  for (const auto& m : kMatches) {
    // Starts at -1, which no row expects, so a call that leaves the result unwritten fails even
    // where 0 is expected.
    LONG result = -1;
    EXPECT_EQ(info->CheckWordMatches(Bstr(m.source).Get(), m.pos, Bstr(m.target).Get(), 0, 0, m.any,
                                     1, &result),
              S_OK);
    EXPECT_EQ(result, m.expected) << m.pos << " " << m.any;
  }
}

// 學生 has two characters and 大學學生 has four, so the chosen word's target range grows from {2, 2} to
// {2, 4}, and the range after it moves by the difference, 。 from 4 to 6. Ranges before the word
// stay where they are.
TEST_F(AlternateWordsTest, ChoosingALongerWordMovesTheLaterTargetRanges) {
  auto info = MakeComObject<AlternateWordsInfoObject>(
      std::vector<AltWordInfo_X>{Record(u"学生", u"學生"), Record(u"学生", u"大學學生", 8)});
  // "我是学生。" -> "我是學生。": 我 0->0, 是 1->1, 学生 2->2, 。 4->4.
  const engine::WordAlignments words = {
      testing::Word({0, 1}, {0, 1}), testing::Word({1, 1}, {1, 1}), testing::Word({2, 2}, {2, 2}),
      testing::Word({4, 1}, {4, 1})};
  // v owns the values and arrays only points at them, so v must outlive every use of arrays.
  std::array<Variant, engine::kWordArrayCount> v;
  engine::WordArrayVariants arrays{};
  for (std::size_t i = 0; i < v.size(); ++i) arrays[i] = v[i].get();
  engine::RangesToVariantArrays(words, arrays);
  // A raw BSTR because the call reads and replaces it through its address; Bstr::Adopt takes
  // ownership after the last call.
  BSTR translation = AllocBstr(u"我是學生。");
  // A choice that fails leaves the client's sentence and records as they were.
  for (auto [start, idx] : {std::pair{2, 5}, std::pair{9, 1}}) {
    // One value is wrong in each pass: first idx 5 with only two records, then start 9 in a
    // sentence of five characters. Both outputs are checked after each pass, since a partial
    // update would spoil the successful call below.
    EXPECT_EQ(info->FancyGenerateChosenInflection(Bstr(u"我是学生。").Get(), start, start + 2,
                                                  arrays[0], arrays[1], arrays[2], arrays[3],
                                                  arrays[4], arrays[5], idx, &translation,
                                                  arrays[6], arrays[7], arrays[8], arrays[9]),
              E_INVALIDARG);
    EXPECT_EQ(std::u16string_view(BstrView(translation)), u"我是學生。");
    EXPECT_EQ(engine::VariantArraysToRanges(arrays).size(), 4u);
  }
  ASSERT_EQ(info->FancyGenerateChosenInflection(
                Bstr(u"我是学生。").Get(), 2, 4, arrays[0], arrays[1], arrays[2], arrays[3],
                arrays[4], arrays[5], 1, &translation, arrays[6], arrays[7], arrays[8], arrays[9]),
            S_OK);
  const Bstr result = Bstr::Adopt(translation);
  EXPECT_EQ(result.view(), u"我是大學學生。");
  const engine::WordAlignments after = engine::VariantArraysToRanges(arrays);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[2].target_ranges(), (std::vector<engine::TextRange>{{2, 4}}));
  EXPECT_EQ(after[2].GetTargetPOS(), 8);
  EXPECT_EQ(after[3].target_ranges(), (std::vector<engine::TextRange>{{6, 1}})) << "moved by two";
  EXPECT_EQ(after[1].target_ranges(), (std::vector<engine::TextRange>{{1, 1}}));
}

}  // namespace
}  // namespace pellam::composite
