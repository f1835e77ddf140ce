/*
 * Packs a two-word translation and checks the bytes of the word records at their literal offsets,
 * so a change of layout shows up even if the packer stays consistent with itself. The fixture
 * holds one word without a dictionary entry and one with an entry, sense and reading. Buffers are
 * prefilled with 0xCD, which tells bytes the packer wrote, zeros included, from bytes it left
 * alone.
 */
#include "standins/engine/result_buffers.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellam::standins {
namespace {

uint16_t Get16(const std::vector<uint8_t>& buffer, size_t at) {
  return static_cast<uint16_t>(buffer[at] | (buffer[at + 1] << 8));
}

std::u16string Units(const std::vector<uint8_t>& buffer, size_t at, size_t count) {
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(Get16(buffer, at + 2 * i));
  return text;
}

// "Hi" passed through untranslated, then 学生 from a dictionary.
class ResultBuffersTest : public ::testing::Test {
 protected:
  static constexpr std::u16string_view kSentence = u"Hi 学生";
  // 35 header bytes and 6 units make 47; the dictionary word below has 10 units and makes 55. The
  // zero is the missing reading.
  static constexpr size_t kPassedThroughBytes = 35 + 2 * (2 + 2 + 0 + 2);
  static constexpr size_t kDictionaryWordBytes = 35 + 2 * (2 + 2 + 4 + 2);

  ResultBuffersTest() {
    translation_.text = u"Hi 学生";
    // The second word starts at 3 because the space at 2 belongs to no word. It points into
    // entry_, which is initialised before this body runs; replacing entry_'s senses later would
    // leave the pointer dangling.
    translation_.words = {
        {0, 2, 0, 2, nullptr, nullptr, std::u16string(kSentence.substr(0, 2)), kSystemDictionary, 0},
        {3, 2, 3, 2, &entry_, &entry_.senses[0], entry_.senses[0].translations[0],
         kTechnicalDictionary, 1}};
  }

  LexiconEntry entry_{u"学生", u"がくせい", {{1, {u"学生"}, {}}}};
  Translation translation_;
};

TEST_F(ResultBuffersTest, PassedThroughWordIsItsOwnHeadwordWithoutReading) {
  std::vector<uint8_t> buffer(200, 0xCD);
  PackWordRecords(kSentence, translation_, buffer.data(), static_cast<int32_t>(buffer.size()));
  EXPECT_EQ(Get16(buffer, 0), kPassedThroughBytes + kDictionaryWordBytes);

  const size_t first = 4;
  EXPECT_EQ(buffer[first + 0], 2) << "source length";
  EXPECT_EQ(Get16(buffer, first + 1), 0);
  EXPECT_EQ(Get16(buffer, first + 3), 1);
  EXPECT_EQ(buffer[first + 10], 2) << "headword length";
  EXPECT_EQ(buffer[first + 11], 0) << "reading length";
  EXPECT_EQ(buffer[first + 12], 2) << "translation length";
  EXPECT_EQ(Get16(buffer, first + 13), 0);
  EXPECT_EQ(Get16(buffer, first + 15), 1);
  EXPECT_EQ(buffer[first + 24], kSystemDictionary);
  EXPECT_EQ(buffer[first + 25], 0);
  EXPECT_EQ(buffer[first + 26], 0) << "no part of speech";
  // Source, headword and translation follow each other without separators, and the empty reading
  // adds nothing between them.
  EXPECT_EQ(Units(buffer, first + 35, 6), u"HiHiHi");

  const size_t second = first + kPassedThroughBytes;
  EXPECT_EQ(Get16(buffer, second + 1), 3);
  EXPECT_EQ(buffer[second + 11], 4) << "reading length";
  EXPECT_EQ(buffer[second + 24], kTechnicalDictionary);
  EXPECT_EQ(buffer[second + 25], 1);
  EXPECT_EQ(buffer[second + 26], 1);
  EXPECT_EQ(Units(buffer, second + 35, 10), u"学生学生がくせい学生");
  EXPECT_EQ(buffer[second + kDictionaryWordBytes], 0xCD);
}

TEST_F(ResultBuffersTest, RecordsThatDoNotFitAreDropped) {
  // The sizes are 105, 51, 50 and 4: one byte short of both records, exactly the first, one byte
  // short of it, and no room at all.
  const size_t sizes[] = {4 + kPassedThroughBytes + kDictionaryWordBytes - 1,
                          4 + kPassedThroughBytes, 4 + kPassedThroughBytes - 1, 4};
  const size_t packed[] = {kPassedThroughBytes, kPassedThroughBytes, 0, 0};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    SCOPED_TRACE(sizes[i]);
    // The extra byte is not announced to the packer. It keeps the check below inside the vector
    // when the records fill the stated size, as with 51 and 4.
    std::vector<uint8_t> buffer(sizes[i] + 1, 0xCD);
    PackWordRecords(kSentence, translation_, buffer.data(), static_cast<int32_t>(sizes[i]));
    EXPECT_EQ(Get16(buffer, 0), packed[i]);
    EXPECT_EQ(buffer[4 + packed[i]], 0xCD) << "nothing written past the records";
  }
}

}  // namespace
}  // namespace pellam::standins
