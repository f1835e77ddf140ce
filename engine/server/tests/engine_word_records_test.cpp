/*
 * Checks how raw engine buffers become records, dictionary entries and part-of-speech names. Two
 * builders write the byte layouts at literal offsets, so a test can store a count or length that
 * disagrees with the data behind it. The tests then pass the bytes to the unpacking functions and
 * compare either the decoded fields or how far a bad number was cut back. The builders hold their
 * own bytes and share nothing between tests.
 */
#include "engine/server/binding/engine_word_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pellam::engine {
namespace {

// Builds word buffers record by record, lengths written as given.
class WordBuffer {
 public:
  // Each length counts UTF-16 units and is signed, so a test can store a negative one. Nothing
  // ties the lengths to the size of the texts.
  struct Record {
    int8_t lengths[4] = {0, 0, 0, 0};
    uint16_t source_start = 0, source_end = 0, target_start = 0, target_end = 0;
    uint8_t kind = 1, pos = 1;
    std::u16string texts;  // all texts one after another
  };

  WordBuffer& Add(const Record& r) {
    // A record is a 35-byte header with its texts directly behind it, two bytes a unit, so records
    // have no fixed stride: 6 units make 35 + 12 = 47 bytes. Header bytes not set here stay 0.
    std::vector<uint8_t> bytes(35, 0);
    bytes[0] = static_cast<uint8_t>(r.lengths[0]);
    Put16(bytes, 1, r.source_start);
    Put16(bytes, 3, r.source_end);
    bytes[10] = static_cast<uint8_t>(r.lengths[1]);
    bytes[11] = static_cast<uint8_t>(r.lengths[2]);
    bytes[12] = static_cast<uint8_t>(r.lengths[3]);
    Put16(bytes, 13, r.target_start);
    Put16(bytes, 15, r.target_end);
    bytes[24] = r.kind;
    bytes[26] = r.pos;
    for (char16_t c : r.texts) {
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    area_.insert(area_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // The buffer with N = the area's size (or `n` when given).
  std::vector<uint8_t> Bytes(std::optional<uint16_t> n = {}, std::size_t size = kWordBufferSize) {
    // Allocates for the larger of the two sizes first so that the copy below fits, then cuts to
    // the size asked for. A small size therefore gives a truncated buffer while N still holds its
    // full value.
    std::vector<uint8_t> buffer(std::max(size, area_.size() + 4), 0);
    Put16(buffer, 0, n.value_or(static_cast<uint16_t>(area_.size())));
    std::copy(area_.begin(), area_.end(), buffer.begin() + 4);
    buffer.resize(size);
    return buffer;
  }

 private:
  static void Put16(std::vector<uint8_t>& b, std::size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  std::vector<uint8_t> area_;
};

std::vector<EngineWordRecord> Unpack(const std::vector<uint8_t>& buffer, int maximum = 256) {
  // The records must exist before the call, since the unpacker fills them in place and reports
  // through the count how many it used. The count starts at 0 because it is also read as input.
  std::vector<EngineWordRecord> records(static_cast<std::size_t>(maximum));
  int count = 0;
  EXPECT_EQ(UnpackEngineWordRecords(buffer, count, maximum, records), 0);
  records.resize(static_cast<std::size_t>(count));
  return records;
}

TEST(UnpackEngineWordRecordsTest, ReadsFieldsAndTexts) {
  WordBuffer::Record r;
  r.lengths[0] = 3;
  r.lengths[2] = 2;
  r.lengths[3] = 1;
  r.source_start = 4;
  r.source_end = 6;
  r.target_start = 1;
  r.target_end = 2;
  r.kind = 3;
  r.pos = 0xFE;
  r.texts = u"abcxyz";
  WordBuffer::Record second;
  second.lengths[1] = 1;
  second.texts = u"h";
  const auto buffer = WordBuffer().Add(r).Add(second).Bytes();
  EXPECT_EQ(buffer[0], 47 + 37);  // lengths 3, 0, 2, 1 make 47 bytes; one unit 37
  const auto records = Unpack(buffer);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].valid);
  EXPECT_EQ(records[0].source_text, u"abc");
  EXPECT_EQ(records[0].headword, u"");
  // With a headword length of 0 the reading starts right after "abc", at the fourth unit: the
  // texts are packed in order with no separators.
  EXPECT_EQ(records[0].reading, u"xy");
  EXPECT_EQ(records[0].fourth_text, u"z");
  EXPECT_EQ(records[0].source_start, 4);
  EXPECT_EQ(records[0].source_end, 6);
  EXPECT_EQ(records[0].target_end, 2);
  EXPECT_EQ(records[0].dictionary_kind, 3);
  // The byte 0xFE read as a signed 8-bit value is -2.
  EXPECT_EQ(records[0].SignedPos(), -2);
  EXPECT_EQ(records[1].headword, u"h");
}

TEST(UnpackEngineWordRecordsTest, CountsAndEmptyAreas) {
  EXPECT_TRUE(Unpack(WordBuffer().Bytes()).empty());  // N = 0
  WordBuffer many;
  for (int i = 0; i < 300; ++i) many.Add({});
  EXPECT_EQ(Unpack(many.Bytes(static_cast<uint16_t>(300 * 35))).size(), 256u);
  EXPECT_EQ(Unpack(many.Bytes(static_cast<uint16_t>(300 * 35)), 10).size(), 10u);
  // A count already at the maximum unpacks nothing.
  std::vector<EngineWordRecord> records(4);
  int count = 4;
  UnpackEngineWordRecords(many.Bytes(), count, 4, records);
  EXPECT_EQ(count, 4);
}

TEST(UnpackEngineWordRecordsTest, HostileLengthsAndCountsStayInside) {
  struct Case {
    const char* name;
    std::vector<uint8_t> buffer;
    std::size_t records;
    std::size_t source_units;
  };
  WordBuffer::Record negative;
  negative.lengths[0] = -100;
  negative.lengths[1] = -1;
  WordBuffer::Record oversized;
  // The area holds 35 + 254 = 289 bytes. Exactly one record is expected, so the step to the next
  // one must use the full 127 units: stepping over only 80 would leave 94 bytes, enough for
  // another header.
  oversized.lengths[0] = 127;  // more than the record's room of 80
  oversized.texts = std::u16string(127, u'x');
  WordBuffer::Record beyond;
  beyond.lengths[0] = 120;
  beyond.texts = u"ab";  // the texts run past the record area
  WordBuffer::Record nul;
  nul.lengths[0] = 4;
  // The explicit size 4 keeps the NUL and the unit after it; without it the string would end at
  // "ab".
  nul.texts = std::u16string(u"ab\0d", 4);
  const std::vector<Case> cases{
      {"negative lengths count as 0", WordBuffer().Add(negative).Add(negative).Bytes(), 2, 0},
      {"text longer than its room", WordBuffer().Add(oversized).Bytes(), 1, 80},
      {"text past the record area", WordBuffer().Add(beyond).Bytes(), 1, 2},
      {"text stops at NUL", WordBuffer().Add(nul).Bytes(), 1, 2},
      {"N larger than the buffer", WordBuffer().Add({}).Bytes(0xFFFF, 100), 2, 0},
      {"header cut by N", WordBuffer().Add({}).Bytes(20), 0, 0},
      {"buffer shorter than a header", WordBuffer().Bytes(0xFFFF, 10), 0, 0},
      {"buffer without N", {}, 0, 0},
  };
  // With N = 0xFFFF in 100 bytes, headers start at 4 and 39 and a third at 74 would end at 109, so
  // two fit. The second is read from the zero fill.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto records = Unpack(c.buffer);
    ASSERT_EQ(records.size(), c.records);
    if (!records.empty()) EXPECT_EQ(records[0].source_text.size(), c.source_units);
  }
}

// Lays out a lookup buffer.
class LookupBufferBuilder {
 public:
  LookupBufferBuilder() : bytes_(kLookupBufferSize, 0) {}
  LookupBufferBuilder& Count(int32_t n) { return Put32(0, n); }
  LookupBufferBuilder& Entry(std::size_t i, std::u16string_view headword,
                             std::u16string_view reading, int32_t subs, int32_t kind) {
    // Entries follow an 80-byte head at a stride of 44496 bytes. Headword and reading have 512
    // bytes each and no stored length, so the zero fill behind them marks their end.
    const std::size_t at = 80 + 44496 * i;
    PutText(at + 512, headword);
    PutText(at + 1024, reading);
    Put32(at + 1536, subs);
    return Put32(at + 44420, kind);
  }
  LookupBufferBuilder& Sub(std::size_t i, std::size_t k, int32_t pos,
                           const std::vector<std::pair<int32_t, std::u16string>>& translations,
                           int32_t count = -1) {
    // Sub-entries start 1540 bytes into the entry, 5360 bytes apart. Eight of them end at 1540 +
    // 42880 = 44420, exactly where the entry's kind is stored; a ninth would overwrite it.
    const std::size_t at = 80 + 44496 * i + 1540 + 5360 * k;
    Put32(at, pos);
    // A count of 0 or more is written as given, even if it disagrees with the translations; the
    // default -1 writes their real number.
    Put32(at + 4, count >= 0 ? count : static_cast<int32_t>(translations.size()));
    std::size_t text_at = at + 808;
    for (std::size_t t = 0; t < translations.size(); ++t) {
      Put32(at + 776 + 4 * t, translations[t].first);
      PutText(text_at, translations[t].second);
      // Moves on by the real text size, not the stored length, so the two may differ on purpose.
      text_at += 2 * translations[t].second.size();
    }
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  LookupBufferBuilder& Put32(std::size_t at, int32_t v) {
    // Copies bytes because the offset need not be aligned for the type. There is no bounds check:
    // callers must stay inside the buffer.
    std::memcpy(bytes_.data() + at, &v, 4);
    return *this;
  }
  void PutText(std::size_t at, std::u16string_view text) {
    std::memcpy(bytes_.data() + at, text.data(), 2 * text.size());
  }
  std::vector<uint8_t> bytes_;
};

TEST(ReadLookupResultTest, ReadsEntriesSubEntriesAndTranslations) {
  LookupBufferBuilder b;
  b.Count(1).Entry(0, u"静か", u"しずか", 2, 3);
  b.Sub(0, 0, 25, {{2, u"安静"}, {1, u"静"}});
  b.Sub(0, 1, 1, {{1, u"x"}});
  const auto entries = ReadLookupResult(b.bytes());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].headword, u"静か");
  EXPECT_EQ(entries[0].reading, u"しずか");
  EXPECT_EQ(entries[0].dictionary_kind, 3);
  ASSERT_EQ(entries[0].sub_entries.size(), 2u);
  EXPECT_EQ(entries[0].sub_entries[0].pos_code, 25);
  EXPECT_EQ(entries[0].sub_entries[0].translations, (std::vector<std::u16string>{u"安静", u"静"}));
}

TEST(ReadLookupResultTest, HostileCountsAndLengthsAreClamped) {
  LookupBufferBuilder b;
  b.Count(1000).Entry(0, u"a", u"", 99, 1);
  // The length -5 counts as 0, so the second text starts at the head of the text area. Its 3000
  // units are cut to 2246, and the zeros after "long" count as text: here the stored length
  // decides, not a NUL.
  b.Sub(0, 0, 1, {{-5, u""}, {3000, u"long"}}, 1000);
  const auto entries = ReadLookupResult(b.bytes());
  EXPECT_EQ(entries.size(), 20u);
  ASSERT_EQ(entries[0].sub_entries.size(), 8u);
  const auto& translations = entries[0].sub_entries[0].translations;
  ASSERT_EQ(translations.size(), 8u);
  EXPECT_TRUE(translations[0].empty());
  EXPECT_EQ(translations[1].size(), 4492u / 2);  // clamped to the text area
  EXPECT_TRUE(translations[2].empty());          // no room left
  EXPECT_TRUE(ReadLookupResult(LookupBufferBuilder().Count(-3).bytes()).empty());
  // A short buffer gives only the entries it holds.
  std::vector<uint8_t> short_buffer(b.bytes().begin(), b.bytes().begin() + 80 + 44496 + 10);
  // The count still says 1000, but only 10 bytes follow the first entry, so the second is not
  // read.
  EXPECT_EQ(ReadLookupResult(short_buffer).size(), 1u);
  EXPECT_TRUE(ReadLookupResult({}).empty());
}

TEST(PartOfSpeechTest, NamesAndCodes) {
  const std::pair<int32_t, std::u16string_view> table[] = {
      {1, u"Noun"}, {2, u"Adjective"}, {3, u"Verb"}, {4, u"Adverb"}, {25, u"Nominal Adjective"}};
  for (const auto& [code, name] : table) {
    EXPECT_EQ(PosCodeToName(code), name);
    EXPECT_EQ(PosNameToCode(name), code);
  }
  EXPECT_EQ(PosCodeToName(5), u"Unknown");
  EXPECT_EQ(PosCodeToName(0), u"Unknown");
  // Names match by exact case. Code 0 means no such name, and "Unknown" is only an output, so it
  // does not convert back.
  EXPECT_EQ(PosNameToCode(u"noun"), 0);
  EXPECT_EQ(PosNameToCode(u"Unknown"), 0);
  EXPECT_EQ(PosNameToCode(u""), 0);
}

}  // namespace
}  // namespace pellam::engine
