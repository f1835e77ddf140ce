/*
 * Checks how a word record keeps its attributes, how records pass through ten VARIANTs and back,
 * and how text ranges follow newline conversion. Flattening turns records into a list of shared
 * entries plus source and target ranges that name their entry by index; building reverses this.
 * The array tests share a fixture that owns the VARIANTs and has to empty them before each write.
 * The offset tests send edits through an adjuster and compare the resulting ranges by value.
 */
#include "engine/chain/word_alignment.h"

#include <gtest/gtest.h>

#include "engine/chain/text_offset_adjuster.h"
#include "engine/chain/words/word_alignment_arrays.h"
#include "platform/base/hresult_exception.h"

namespace pellam::engine {
namespace {

// A null attribute block has two readings: the getter answers kNoDictionary, while the flat form
// carries 0 for the dictionary id, word length and both parts of speech. A round trip therefore
// does not preserve the difference.
TEST(WordAlignmentTest, RecordWithoutBlockReads99999ButFlattensToZero) {
  const WordAlignments words{WordAlignment({{0, 1}}, {{0, 2}}, nullptr)};
  EXPECT_EQ(words[0].GetDictID(), kNoDictionary);
  EXPECT_EQ(words[0].GetSourcePOS(), 0);
  std::vector<SharedWordEntry> entries;
  std::vector<WordRange> source;
  std::vector<WordRange> target;
  entries.push_back({7, 7});  // cleared first
  FlattenWordAlignments(words, entries, source, target);
  EXPECT_EQ(entries, (std::vector<SharedWordEntry>{{0, 0}}));
  EXPECT_EQ(source, (std::vector<WordRange>{{0, 1, 0, 0}}));
  EXPECT_EQ(target, (std::vector<WordRange>{{0, 2, 0, 0}}));
}

// The first setter call gives the record a block whose other fields are zero, so the dictionary id
// changes from kNoDictionary to 0 although only the source part of speech was set.
TEST(WordAlignmentTest, SetterOnRecordWithoutBlockMakesDictIdZero) {
  WordAlignment word({{0, 1}}, {{0, 1}}, nullptr);
  word.SetSourcePOS(3);
  EXPECT_EQ(word.GetSourcePOS(), 3);
  EXPECT_EQ(word.GetDictID(), 0);
}

TEST(WordAlignmentTest, ChangingACopyLeavesTheOriginal) {
  const WordAlignment original({{0, 1}}, {{0, 1}}, WordAttributes{4, 5, 6, 7});
  WordAlignment copy = original;
  EXPECT_EQ(copy.attributes(), original.attributes());  // shared until changed
  // The setter has to detach the copy from the shared block before writing; otherwise the
  // original's id would also become 9. The fields not set, such as target part of speech 7, come
  // along.
  copy.SetDictID(9);
  EXPECT_EQ(copy.GetDictID(), 9);
  EXPECT_EQ(original.GetDictID(), 4);
  EXPECT_EQ(copy.GetTargetPOS(), 7);
}

TEST(WordAlignmentTest, BuildKeepsOnlyEntriesWithBothSidesAndLastPartOfSpeech) {
  const std::vector<SharedWordEntry> entries{{1, 2}, {3, 4}, {5, 6}};
  // Each range is start, length, part of speech, entry index. Entry 1 has only a source range and
  // entry 2 only a target range, so both are dropped; indexes 7 and -1 name no entry and are
  // ignored. Entry 0 has source parts of speech 10 and then 11, and the later one stays.
  const std::vector<WordRange> source{{0, 1, 10, 0}, {5, 2, 11, 0}, {2, 1, 12, 1}, {9, 9, 9, 7}};
  const std::vector<WordRange> target{{0, 3, 20, 0}, {4, 1, 22, 2}, {8, 8, 8, -1}};
  const WordAlignments words = BuildWordAlignments(entries, source, target);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].source_ranges(), (std::vector<TextRange>{{0, 1}, {5, 2}}));
  EXPECT_EQ(words[0].target_ranges(), (std::vector<TextRange>{{0, 3}}));
  EXPECT_EQ(words[0].GetSourcePOS(), 11);
  EXPECT_EQ(words[0].GetTargetPOS(), 20);
  EXPECT_EQ(words[0].GetDictID(), 1);
  EXPECT_EQ(words[0].GetDictWordLen(), 2);
}

// Writes records through the ten VARIANTs and reads them back.
class WordArraysTest : public ::testing::Test {
 protected:
  ~WordArraysTest() override {
    for (VARIANT& v : values_) VariantClear(&v);
  }
  // The pointers lead into the fixture's own VARIANTs, so what is written through them stays owned
  // by the fixture and is released by its destructor.
  WordArrayVariants Arrays() {
    WordArrayVariants arrays{};
    for (std::size_t i = 0; i < kWordArrayCount; ++i) arrays[i] = &values_[i];
    return arrays;
  }
  // Writes `words` into the emptied VARIANTs.
  void Fill(const WordAlignments& words) {
    // Writing resets each VARIANT without releasing its contents, so an array left from an earlier
    // Fill would leak if it were not cleared here.
    for (VARIANT& v : values_) VariantClear(&v);
    RangesToVariantArrays(words, Arrays());
  }
  // Zero-initialised, which makes each one VT_EMPTY, so clearing is valid even before the first
  // Fill.
  std::array<VARIANT, kWordArrayCount> values_{};
};

TEST_F(WordArraysTest, RoundTripKeepsRecords) {
  // The groups differ in length: two entries, three source ranges and two target ranges. The
  // second record holds kNoDictionary in a real block, so that value survives the trip, unlike a
  // missing block.
  const WordAlignments words{
      WordAlignment({{0, 2}, {4, 1}}, {{1, 3}}, WordAttributes{2, 3, 4, 5}),
      WordAlignment({{2, 2}}, {{5, 1}}, WordAttributes{kNoDictionary, 0, 1, 1})};
  Fill(words);
  for (const VARIANT& v : values_) EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
  const WordAlignments back = VariantArraysToRanges(Arrays());
  ASSERT_EQ(back.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back[i].source_ranges(), words[i].source_ranges());
    EXPECT_EQ(back[i].target_ranges(), words[i].target_ranges());
    // Reading back makes new blocks, so the contents are compared and not the pointers.
    EXPECT_EQ(*back[i].attributes(), *words[i].attributes());
  }
}

TEST_F(WordArraysTest, NoWordsGiveTenEmptyVariantsAndReadBackEmpty) {
  Fill({});
  for (const VARIANT& v : values_) EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_TRUE(VariantArraysToRanges(Arrays()).empty());
}

TEST_F(WordArraysTest, MalformedGroupsAreRefused) {
  const WordAlignments words{WordAlignment({{0, 1}}, {{0, 1}}, WordAttributes{1, 1, 1, 1})};
  const auto expect_invalid = [this] {
    try {
      VariantArraysToRanges(Arrays());
      ADD_FAILURE() << "accepted";
    } catch (const HresultException& e) {
      EXPECT_EQ(e.hr(), E_INVALIDARG);
    }
  };
  // Array 1 empty, array 2 with one element.
  Fill(words);
  // Both arrays belong to the entry group, where lengths 0 and 1 do not match.
  VariantClear(&values_[0]);
  expect_invalid();
  // A plain number where an array belongs.
  Fill(words);
  VariantClear(&values_[4]);
  values_[4].vt = VT_I4;
  values_[4].lVal = 1;
  expect_invalid();
  // Two-byte elements are not read as integers.
  Fill(words);
  VariantClear(&values_[7]);
  values_[7].vt = VT_ARRAY | VT_I2;
  // Two 2-byte elements fill 4 bytes, as one 32-bit integer would, so a check of the total size
  // alone would accept this array; the element size has to be checked.
  values_[7].parray = SafeArrayCreateVector(VT_I2, 0, 2);
  expect_invalid();
  // A null array.
  VariantClear(&values_[7]);
  values_[7].vt = VT_ARRAY | VT_I4;
  values_[7].parray = nullptr;
  expect_invalid();
  // Leaves the destructor an empty VARIANT in place of an array type with a null pointer.
  values_[7].vt = VT_EMPTY;
}

// Records the calls an adjuster receives.
struct RangeAdjuster : TextOffsetAdjuster {
  std::vector<TextRange> ranges;
  void Adjust(uint32_t position, uint32_t delta, bool absorb) override {
    // Ranges are changed in place, so a later edit works on positions already moved by the earlier
    // ones.
    for (TextRange& r : ranges) AdjustTextRange(r, position, delta, absorb);
  }
};

TEST(TextOffsetAdjusterTest, InsertingCarriageReturnsMovesAndGrowsRanges) {
  std::u16string text = u"a\nb";
  RangeAdjuster adjuster;
  // One range lies before the newline, one covers it and one follows it: the first stays, the
  // second grows to length 2 and the third moves from 2 to 3.
  adjuster.ranges = {{0, 1}, {1, 1}, {2, 1}};
  NLToNativeNewlinesInPlace(text, adjuster);
  EXPECT_EQ(text, u"a\r\nb");
  EXPECT_EQ(adjuster.ranges, (std::vector<TextRange>{{0, 1}, {1, 2}, {3, 1}}));
}

TEST(TextOffsetAdjusterTest, DroppingCarriageReturnsShrinksAndMovesRanges) {
  RangeAdjuster adjuster;
  adjuster.ranges = {{1, 2}, {3, 1}, {0, 1}};
  EXPECT_EQ(NativeNewlinesToNL(u"a\r\nb", adjuster), u"a\nb");
  EXPECT_EQ(adjuster.ranges, (std::vector<TextRange>{{1, 1}, {2, 1}, {0, 1}}));
  // A lone carriage return becomes a newline too, even at the end of the text.
  EXPECT_EQ(NativeNewlinesToNL(u"x\ry\r", adjuster), u"x\ny\n");
}

TEST(TextOffsetAdjusterTest, DictSourceInfoMovesOnlyItsSide) {
  WordAlignments words{WordAlignment({{4, 2}}, {{4, 2}}, nullptr)};
  TextOffsetAdjuster_DictSourceInfo source(&words, true);
  source.Adjust(1, 3, false);
  EXPECT_EQ(words[0].source_ranges()[0], (TextRange{7, 2}));
  EXPECT_EQ(words[0].target_ranges()[0], (TextRange{4, 2}));
}

// The flat form's ranges move as the records' ranges do, on both sides and
// across line breaks that start, end and fall inside ranges.
TEST(TextOffsetAdjusterTest, WordRangesMoveAsTheirRecordsDo) {
  WordAlignments words{WordAlignment({{0, 2}, {5, 1}}, {{1, 3}}, WordAttributes{1, 2, 3, 4}),
                       WordAlignment({{2, 0}}, {{0, 1}, {4, 2}}, nullptr)};
  std::vector<SharedWordEntry> entries;
  std::vector<WordRange> source;
  std::vector<WordRange> target;
  FlattenWordAlignments(words, entries, source, target);
  for (const bool source_side : {true, false}) {
    std::u16string by_records = u"\na\nbc\n\nd";
    std::u16string by_ranges = by_records;
    // Both adjusters hold pointers, so the records and flat ranges themselves change. Each pass
    // starts from fresh text but moves only one side, so neither side is adjusted twice.
    TextOffsetAdjuster_DictSourceInfo records(&words, source_side);
    TextOffsetAdjuster_WordRanges ranges(source_side ? &source : &target);
    NLToNativeNewlinesInPlace(by_records, records);
    NLToNativeNewlinesInPlace(by_ranges, ranges);
    EXPECT_EQ(by_ranges, by_records);
  }
  std::vector<SharedWordEntry> moved_entries;
  std::vector<WordRange> moved_source;
  std::vector<WordRange> moved_target;
  FlattenWordAlignments(words, moved_entries, moved_source, moved_target);
  EXPECT_EQ(source, moved_source);
  EXPECT_EQ(target, moved_target);
  // Guards against a pass in which nothing moved: these are the target ranges before the edits.
  EXPECT_NE(target, (std::vector<WordRange>{{1, 3, 4, 0}, {0, 1, 0, 1}, {4, 2, 0, 1}}));
}

}  // namespace
}  // namespace pellam::engine
