/*
 * Checks the binary format of old data files in both directions. Sample builds files that
 * Serialize turns into bytes and Parse must read back unchanged. The damage tests alter such bytes
 * and pass them to Refusal, which turns the outcome into a string: the reason of the OldDataError,
 * or "parsed". Further tests pin the byte layout and the limits that the writer enforces for each
 * version.
 */
#include "standins/old_versions/old_data_file.h"

#include <gtest/gtest.h>

#include "platform/base/win_error.h"

#include <string>
#include <vector>

namespace pellam::standins {
namespace {

// Gives two entries for either family of kinds, which is the count the header checks rely on. The
// second dictionary entry has an empty first field, so empty fields take part in the round trip.
OldDataFile Sample(OldDataKind kind, uint16_t version) {
  OldDataFile file;
  file.kind = kind;
  file.version = version;
  if (OldDataFile::IsDictionary(kind)) {
    // Version 1 cannot store part of speech 3, and Serialize would throw, so its sample uses the
    // noun value in both entries.
    const uint8_t pos = version == 1 ? OldDataFile::kNounPos : 3;
    file.entries = {{u"Pellam", u"ぺらむ", u"ペラム", pos},
                    {u"", u"ねこ", u"猫", OldDataFile::kNounPos}};
  } else {
    file.entries = {{u"こんにちは。", u"", u"Hello.", 0}, {u"全角ＡＢＣ", u"", u"ABC", 0}};
  }
  return file;
}

// A file's bytes with the header's count replaced.
std::vector<uint8_t> WithCount(std::vector<uint8_t> bytes, uint32_t count) {
  // The count is little-endian in bytes 12 to 15: a count of 3 is stored as 3, 0, 0, 0.
  for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<uint8_t>(count >> (8 * i));
  return bytes;
}

// Only OldDataError is caught. Any other exception leaves this function and fails the calling
// test, so damaged input has to end in this one error type with this one code.
std::string Refusal(const std::vector<uint8_t>& bytes) {
  try {
    OldDataFile::Parse(bytes);
  } catch (const OldDataError& error) {
    EXPECT_EQ(error.hr(), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    return error.what();
  }
  return "parsed";
}

TEST(OldDataFileTest, EveryKindAndVersionReadsBackWhatWasWritten) {
  for (auto kind :
       {OldDataKind::kEnglishJapaneseDictionary, OldDataKind::kJapaneseEnglishDictionary,
        OldDataKind::kExampleSentences, OldDataKind::kExampleBrowserData}) {
    for (uint16_t version : {uint16_t{1}, uint16_t{2}}) {
      SCOPED_TRACE(testing::Message() << int(kind) << " v" << version);
      const OldDataFile file = Sample(kind, version);
      const std::vector<uint8_t> bytes = file.Serialize();
      const auto header = OldDataFile::PeekHeader(bytes);
      ASSERT_TRUE(header);
      EXPECT_EQ(header->kind, kind);
      EXPECT_EQ(header->version, version);
      EXPECT_EQ(header->count, 2u);
      const OldDataFile again = OldDataFile::Parse(bytes);
      EXPECT_EQ(again.kind, kind);
      EXPECT_EQ(again.version, version);
      EXPECT_EQ(again.entries, file.entries);
    }
  }
}

TEST(OldDataFileTest, TextsAreShiftJisBytes) {
  OldDataFile file;
  file.kind = OldDataKind::kExampleSentences;
  file.entries = {{u"猫", u"", u"cat", 0}};
  const std::vector<uint8_t> bytes = file.Serialize();
  const std::vector<uint8_t> entry(bytes.begin() + OldDataFile::kHeaderBytes, bytes.end());
  // Each text follows a two-byte little-endian length that counts bytes, not characters: the
  // single kanji takes 2 bytes. Example entries store neither the part of speech nor the empty
  // second field.
  EXPECT_EQ(entry, (std::vector<uint8_t>{2, 0, 0x94, 0x4C, 3, 0, 'c', 'a', 't'}));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "PLMOLDTM");
}

TEST(OldDataFileTest, DamagedFilesAreRefused) {
  // Each damaged variant starts from this version 2 file or its header and breaks one thing, so
  // the expected reason can only come from that change.
  const std::vector<uint8_t> good = Sample(OldDataKind::kJapaneseEnglishDictionary, 2).Serialize();
  std::vector<uint8_t> bad_magic = good;
  bad_magic[6] = 'X';
  std::vector<uint8_t> bad_version = good;
  bad_version[8] = 3;
  std::vector<uint8_t> reserved = good;
  reserved[10] = 1;
  // Dropping the last byte cuts into the final text of the second entry, whose length then
  // promises more than is left.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<uint8_t> over_long =
      WithCount({good.begin(), good.begin() + OldDataFile::kHeaderBytes}, 1);
  // The length bytes 0x01 0x04 read as 0x0401 = 1025. All 1025 bytes are then appended, so the
  // field is refused for its length and not as truncated.
  over_long.insert(over_long.end(), {1, 0x01, 0x04});  // pos, then a length of 1025
  over_long.resize(over_long.size() + 1025, 'a');
  // Apart from the two bad bytes the entry is well formed: part of speech 1, a two-byte text, an
  // empty text and a one-byte text.
  std::vector<uint8_t> not_shift_jis =
      WithCount({good.begin(), good.begin() + OldDataFile::kHeaderBytes}, 1);
  // 0x81 0x20: a lead byte without a trail byte.
  not_shift_jis.insert(not_shift_jis.end(), {1, 2, 0, 0x81, 0x20, 0, 0, 1, 0, 'a'});
  // The file holds two entries. A count of 3 or 0xFFFFFFFF runs out of bytes at the third entry,
  // while a count of 1 leaves the second one over.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a file of the old format"},
      {"short header", {good.begin(), good.begin() + 15}, "not a file of the old format"},
      {"wrong magic", bad_magic, "not a file of the old format"},
      {"unknown version", bad_version, "not a file of the old format"},
      {"reserved bits", reserved, "not a file of the old format"},
      {"count too high", WithCount(good, 3), "truncated entry"},
      {"count far too high", WithCount(good, 0xFFFFFFFF), "truncated entry"},
      {"count too low", WithCount(good, 1), "more entries than the header counts"},
      {"truncated field", truncated, "truncated field"},
      {"over-long field", over_long, "over-long field"},
      {"no Shift-JIS", not_shift_jis, "bytes that are no Shift-JIS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Refusal(c.bytes), c.reason);
  }
}

TEST(OldDataFileTest, WriterRefusesWhatTheVersionCannotHold) {
  OldDataFile file = Sample(OldDataKind::kEnglishJapaneseDictionary, 1);
  file.entries[0].pos = 3;
  EXPECT_THROW(file.Serialize(), OldDataError);
  file = Sample(OldDataKind::kExampleSentences, 1);
  // 256 bytes are too many for a version 1 text; the same entry fits once the version is 2.
  file.entries[0].translation = std::u16string(256, u'a');
  EXPECT_THROW(file.Serialize(), OldDataError);
  file.version = 2;
  EXPECT_NO_THROW(file.Serialize());
  file.entries[0].translation = u"\U0001F600";  // no Shift-JIS form
  EXPECT_THROW(file.Serialize(), OldDataError);
}

// The fuzz target's deterministic sweep: every byte of good files set to a
// few values, and every truncation, must parse or be refused.
TEST(OldDataFileTest, SurvivesAnySingleByteChangeOrTruncation) {
  for (uint16_t version : {uint16_t{1}, uint16_t{2}}) {
    const std::vector<uint8_t> good =
        Sample(OldDataKind::kEnglishJapaneseDictionary, version).Serialize();
    size_t refused = 0;
    for (size_t at = 0; at < good.size(); ++at) {
      // The first three values may equal the byte already there, which leaves the file good;
      // flipping the lowest bit always changes it.
      for (uint8_t value :
           {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x81}, static_cast<uint8_t>(good[at] ^ 0x01)}) {
        std::vector<uint8_t> bad = good;
        bad[at] = value;
        if (Refusal(bad) != "parsed") ++refused;
      }
      // Takes the first at bytes, from the empty file up to one byte short of the whole.
      if (Refusal({good.begin(), good.begin() + at}) != "parsed") ++refused;
    }
    // Refusing every truncation accounts for good.size() refusals, so passing also takes at least
    // one refused byte change.
    EXPECT_GT(refused, good.size());
  }
}

}  // namespace
}  // namespace pellam::standins
