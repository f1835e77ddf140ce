// The style record's exact bytes, what damaged, failing or oversized records
// give, and how many reads a record takes from streams that seek or not.
#include "common/style/style_record.h"

#include <gtest/gtest.h>

#include <string>

#include "common/testing/style_entries.h"
#include "common/testing/test_streams.h"
#include "platform/storage/memory_stream.h"
#include "platform/storage/storage_error.h"

namespace pellam::engine {
namespace {

using Bytes = std::vector<BYTE>;
using Seeking = testing::FaultyStream::Seeking;

// Reading works differently for each: field by field without seeking, and in blocks when the
// stream can seek, with or without a known size. Tests that loop over these hold all three to the
// same result.
constexpr Seeking kEverySeeking[] = {Seeking::kNone, Seeking::kWithSize, Seeking::kWithoutSize};

// The record format written out independently of the code under test.
void Le32(Bytes& out, std::uint32_t v) {
  // The lowest byte goes first: 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void Text(Bytes& out, std::u16string_view text) {
  // The length counts UTF-16 units, not bytes, so "HTML" is announced as 4 and followed by 8
  // bytes.
  Le32(out, static_cast<std::uint32_t>(text.size()));
  for (char16_t u : text) {
    out.push_back(static_cast<BYTE>(u & 0xFF));
    out.push_back(static_cast<BYTE>(u >> 8));
  }
}
// Keeps the order and the duplicates it is given, which Entries does not, so tests can build
// records that Encode would not produce.
Bytes Record(std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> entries) {
  Bytes out;
  Le32(out, static_cast<std::uint32_t>(entries.size()));
  for (const auto& [name, value] : entries) {
    Text(out, name);
    Text(out, value);
  }
  return out;
}

// Listed out of name order on purpose: the expected record for this style has HTML before
// HandleInputEMailPrefixes and UseLearningFolder last, so the test also covers sorting.
PreferenceTable::Entries DefaultStyle() {
  return {{u"Dictionary_0", u"file:///_PellamUser.zdmjct"},
          {u"Dictionary_1", u"file:///User.zdujct"},
          {u"Dictionary_2", u"builtin://Halvorn J to Ct Dictionary.sdjct"},
          {u"Dictionary_3", u""},
          {u"UseLearningFolder", u"file:///User.lrnjct"},
          {u"HandleInputEMailPrefixes", u"1"},
          {u"HTML", u"0"},
          {u"SGML", u"0"}};
}

ComPtr<IStream> StreamOver(const Bytes& bytes) {
  ComPtr<IStream> stream;
  // EXPECT is used because a fatal assertion needs a function that returns void.
  EXPECT_EQ(CreateMemoryStream(bytes, stream.GetAddressOf()), S_OK);
  return stream;
}

// A stream that never fails, seeking as `seeking` says.
ComPtr<testing::FaultyStream> Over(Bytes bytes, Seeking seeking) {
  // The second argument is the number of bytes the stream handles before it gives the third as its
  // result. The value here is larger than any record in these tests, so it is never used up.
  return MakeComObject<testing::FaultyStream>(std::move(bytes), 0xFFFFFFFF, S_OK, seeking);
}

// Gives S_OK when the read passes. Only StorageError is turned into a code; any other exception
// escapes and fails the test.
HRESULT ReadError(IStream* stream) {
  try {
    StyleRecord::Read(stream);
  } catch (const StorageError& e) {
    return e.hr();
  }
  return S_OK;
}

HRESULT WriteError(const PreferenceTable::Entries& entries, IStream* stream) {
  try {
    StyleRecord::Write(entries, stream);
  } catch (const StorageError& e) {
    return e.hr();
  }
  return S_OK;
}

TEST(StyleRecordTest, EncodesStylesExactly) {
  // Exactly at the limit, which must still be accepted in both the name and the value.
  const std::u16string longest(StyleRecord::kMaxTextUnits, u'x');
  struct Case {
    const char* what;
    PreferenceTable::Entries entries;
    Bytes expected;
  };
  // The HTML entry takes 22 bytes: 4 for the count, 4 and 8 for the name, 4 and 2 for the value.
  // In the non-ASCII value the second character is the surrogate pair D83D DE00, so two characters
  // are announced as 3 units.
  const Case cases[] = {
      {"empty style", {}, {0, 0, 0, 0}},
      {"one entry", {{u"HTML", u"1"}}, {0x01, 0,    0, 0,    0x04, 0,    0, 0, 0x48, 0,    0x54,
                                        0,    0x4D, 0, 0x4C, 0,    0x01, 0, 0, 0,    0x31, 0}},
      {"default style", DefaultStyle(),
       Record({{u"Dictionary_0", u"file:///_PellamUser.zdmjct"},
               {u"Dictionary_1", u"file:///User.zdujct"},
               {u"Dictionary_2", u"builtin://Halvorn J to Ct Dictionary.sdjct"},
               {u"Dictionary_3", u""},
               {u"HTML", u"0"},
               {u"HandleInputEMailPrefixes", u"1"},
               {u"SGML", u"0"},
               {u"UseLearningFolder", u"file:///User.lrnjct"}})},
      {"empty name, non-ASCII value",
       {{u"", u"\u8F9E\U0001F600"}},
       {1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0x9E, 0x8F, 0x3D, 0xD8, 0x00, 0xDE}},
      {"longest text", {{longest, longest}}, Record({{longest, longest}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StyleRecord::Encode(c.entries), c.expected);
    EXPECT_EQ(StyleRecord::EncodedSize(c.entries), c.expected.size());

    ComPtr<IStream> stream;
    ASSERT_EQ(CreateMemoryStream(stream.GetAddressOf()), S_OK);
    StyleRecord::Write(c.entries, stream.Get());
    Bytes written;
    ASSERT_EQ(ReadStreamBytes(stream.Get(), &written), S_OK);
    EXPECT_EQ(written, c.expected);
    EXPECT_EQ(StyleRecord::Read(StreamOver(c.expected).Get()), c.entries);
  }
}

TEST(StyleRecordTest, LoadSortsNamesAndKeepsTheFirstOfDuplicates) {
  // The name b comes twice and keeps 2, not 3. B is a name of its own and sorts first, as 0x42 is
  // below 0x61.
  const Bytes record = Record({{u"b", u"2"}, {u"a", u"1"}, {u"b", u"3"}, {u"B", u"4"}});
  EXPECT_EQ(StyleRecord::Read(StreamOver(record).Get()),
            (PreferenceTable::Entries{{u"B", u"4"}, {u"a", u"1"}, {u"b", u"2"}}));
}

TEST(StyleRecordTest, LoadStopsRightAfterTheRecord) {
  const Bytes record = Record({{u"a", u"1"}, {u"HTML", u"0"}});
  for (Seeking seeking : kEverySeeking) {
    SCOPED_TRACE(static_cast<int>(seeking));
    Bytes bytes = record;
    // Two foreign bytes follow the record. A reader that works in blocks may take them in and must
    // then set the stream back to just before them.
    bytes.insert(bytes.end(), {0xAA, 0xBB});
    auto stream = Over(bytes, seeking);
    EXPECT_EQ(StyleRecord::Read(stream.Get()).size(), 2u);
    EXPECT_EQ(stream->read_position(), record.size());
    // The rest moves the stream to an offset first, which a stream without seeking cannot do.
    if (seeking == Seeking::kNone) continue;

    // A record that starts inside the stream, as the parts of a composite
    // style do.
    bytes.insert(bytes.begin(), {0xEE, 0xEE, 0xEE});
    auto inside = Over(bytes, seeking);
    LARGE_INTEGER start{};
    start.QuadPart = 3;
    ASSERT_EQ(inside->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(StyleRecord::Read(inside.Get()).size(), 2u);
    // The end is counted from where the record began. Setting the stream back to the record's
    // length alone would leave it 3 bytes too early.
    EXPECT_EQ(inside->read_position(), 3 + record.size());
  }
}

TEST(StyleRecordTest, AStreamThatSeeksGivesALargeRecordInAFewReads) {
  const PreferenceTable::Entries entries = testing::NumberedEntries(10000);
  const Bytes record = StyleRecord::Encode(entries);
  struct Case {
    Seeking seeking;
    // The 40001 is one read for the count and four for each of 10000 entries: name length, name,
    // value length and value. The small limits for seeking streams would be exceeded at once by
    // falling back to reading field by field.
    int most_reads;
  } cases[] = {{Seeking::kWithSize, 1}, {Seeking::kWithoutSize, 6}, {Seeking::kNone, 40001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.seeking));
    auto stream = Over(record, c.seeking);
    EXPECT_EQ(StyleRecord::Read(stream.Get()), entries);
    EXPECT_LE(stream->read_calls(), c.most_reads);
    EXPECT_EQ(stream->read_position(), record.size());
  }
}

TEST(StyleRecordTest, RecordsBeyondTheLimitsAreRefusedBothWays) {
  Bytes too_many;
  // Announces 65537 entries but holds one. If the count were not checked first, the missing
  // entries would give STG_E_READFAULT, so the expected code shows which check refused the record.
  Le32(too_many, StyleRecord::kMaxEntries + 1);
  Text(too_many, u"a");
  Text(too_many, u"1");
  Bytes count_overflow;
  Le32(count_overflow, 0xFFFFFFFF);
  // An entry with two texts of full length takes 409608 bytes. With the count, 40 of them make
  // 16384324 bytes, under the limit of 16777216, and 41 make 16793932, over it.
  const Bytes too_long = StyleRecord::Encode(testing::LongestEntries(41));
  ASSERT_GT(too_long.size(), StyleRecord::kMaxBytes);
  for (Seeking seeking : kEverySeeking) {
    SCOPED_TRACE(static_cast<int>(seeking));
    for (const Bytes* bytes : {&too_many, &count_overflow}) {
      auto stream = Over(*bytes, seeking);
      EXPECT_EQ(ReadError(stream.Get()), STG_E_DOCFILETOOLARGE);
      // Checked only without seeking, because a stream read in blocks may already have moved
      // beyond the count when the record is refused.
      if (seeking == Seeking::kNone) {
        EXPECT_EQ(stream->read_position(), 4u) << "refused at its count";
      }
    }
    EXPECT_EQ(ReadError(Over(too_long, seeking).Get()), STG_E_DOCFILETOOLARGE);
  }

  // What the reader refuses is never written; what it takes is.
  for (const PreferenceTable::Entries& entries :
       {testing::NumberedEntries(StyleRecord::kMaxEntries + 1), testing::LongestEntries(41)}) {
    auto stream = Over({}, Seeking::kNone);
    EXPECT_EQ(WriteError(entries, stream.Get()), STG_E_DOCFILETOOLARGE);
    // The limits must be checked before the first byte goes out, so a refused style leaves no
    // partial record.
    EXPECT_TRUE(stream->written().empty());
  }
  // Both limits are inclusive: exactly kMaxEntries entries are written and read back.
  for (const PreferenceTable::Entries& entries :
       {testing::NumberedEntries(StyleRecord::kMaxEntries), testing::LongestEntries(40)}) {
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateMemoryStream(stream.GetAddressOf()), S_OK);
    ASSERT_EQ(WriteError(entries, stream.Get()), S_OK);
    // Writing leaves the stream at the end of the record, so it has to go back to the start before
    // the read.
    LARGE_INTEGER start{};
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(StyleRecord::Read(stream.Get()).size(), entries.size());
  }
}

TEST(StyleRecordTest, RefusesTextsLongerThanTheLimitBeforeReadingThem) {
  Bytes record;
  Le32(record, 1);
  Le32(record, StyleRecord::kMaxTextUnits + 1);
  // The oversized text is really there, two bytes per unit, and an empty value follows. The record
  // is complete, so only the length check can refuse it.
  record.resize(record.size() + 2 * (StyleRecord::kMaxTextUnits + 1), 'x');
  Le32(record, 0);
  auto stream = MakeComObject<testing::FaultyStream>(record, 0xFFFFFFFF, S_OK);
  EXPECT_EQ(ReadError(stream.Get()), STG_E_READFAULT);
  // Four bytes of count and four of name length were read, and nothing of the text.
  EXPECT_EQ(stream->read_position(), 8u);

  Bytes huge_value = Record({{u"a", u""}});
  // Cuts off the zero length of the empty value so that a huge one can take its place. Doubled to
  // bytes, 0xFFFFFFFF no longer fits in 32 bits, so the limit has to be checked on the unit count.
  huge_value.resize(huge_value.size() - 4);
  Le32(huge_value, 0xFFFFFFFF);
  EXPECT_EQ(ReadError(StreamOver(huge_value).Get()), STG_E_READFAULT);
}

TEST(StyleRecordTest, EveryTruncationIsAReadFault) {
  const Bytes record = Record({{u"HTML", u"1"}, {u"SGML", u""}});
  for (Seeking seeking : kEverySeeking) {
    // Stops one short of the full size and so covers each cut: in the count, in a length, in a
    // text and between fields. As the last value is empty, the final cuts fall inside its length.
    for (std::size_t size = 0; size < record.size(); ++size) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(seeking) << " size " << size);
      EXPECT_EQ(ReadError(Over(Bytes(record.begin(), record.begin() + size), seeking).Get()),
                STG_E_READFAULT);
    }
  }
  Bytes more_entries_announced = record;
  // Changes the low byte of the count from 2 to 3, so the data ends where the third name's length
  // should be.
  more_entries_announced[0] = 3;
  EXPECT_EQ(ReadError(StreamOver(more_entries_announced).Get()), STG_E_READFAULT);
}

TEST(StyleRecordTest, StreamFailuresComeBackAsTheStreamGaveThem) {
  const Bytes record = Record({{u"HTML", u"1"}});
  for (Seeking seeking : kEverySeeking) {
    // The record is 22 bytes long, so the stream gives out before the count, right after it, and
    // two bytes into the name.
    for (ULONG budget : {0u, 4u, 10u}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(seeking) << " budget " << budget);
      auto failing =
          MakeComObject<testing::FaultyStream>(record, budget, STG_E_ACCESSDENIED, seeking);
      EXPECT_EQ(ReadError(failing.Get()), STG_E_ACCESSDENIED);
      // With S_OK the stream reports success but hands over fewer bytes. The reader must compare
      // the byte count, as the result code alone shows nothing wrong.
      auto short_reads = MakeComObject<testing::FaultyStream>(record, budget, S_OK, seeking);
      EXPECT_EQ(ReadError(short_reads.Get()), STG_E_READFAULT);
    }
  }

  const PreferenceTable::Entries entries{{u"HTML", u"1"}};
  // Three bytes are less than the record needs, so the write fails and the stream's own code must
  // come through unchanged.
  auto refusing = MakeComObject<testing::FaultyStream>(Bytes{}, 3, STG_E_MEDIUMFULL);
  try {
    StyleRecord::Write(entries, refusing.Get());
    ADD_FAILURE() << "a refused write passed";
  } catch (const StorageError& e) {
    EXPECT_EQ(e.hr(), STG_E_MEDIUMFULL);
  }
  // The same shortage reported as success: here the writer has to notice the missing bytes and
  // supply STG_E_WRITEFAULT itself.
  auto short_writes = MakeComObject<testing::FaultyStream>(Bytes{}, 3, S_OK);
  try {
    StyleRecord::Write(entries, short_writes.Get());
    ADD_FAILURE() << "a short write passed";
  } catch (const StorageError& e) {
    EXPECT_EQ(e.hr(), STG_E_WRITEFAULT);
  }
}

TEST(StyleRecordTest, AReadAheadFailingPastTheRecordIsNotTheRecordsFailure) {
  const Bytes record = Record({{u"HTML", u"1"}, {u"SGML", u"0"}});
  Bytes bytes = record;
  bytes.resize(bytes.size() + 100, 0xAA);
  for (Seeking seeking : {Seeking::kWithSize, Seeking::kWithoutSize}) {
    SCOPED_TRACE(static_cast<int>(seeking));
    // The stream gives exactly the record's bytes and then fails, with 100 more bytes present to
    // tempt a block read past the end. The reader must use what arrived and raise the failure only
    // if the record still needs bytes. Streams without seeking are left out, since they are not
    // read ahead.
    auto stream = MakeComObject<testing::FaultyStream>(bytes, static_cast<ULONG>(record.size()),
                                                       STG_E_ACCESSDENIED, seeking);
    EXPECT_EQ(StyleRecord::Read(stream.Get()).size(), 2u);
    EXPECT_EQ(stream->read_position(), record.size());
  }
}

}  // namespace
}  // namespace pellam::engine
