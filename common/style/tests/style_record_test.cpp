// The style record's exact bytes, and what damaged or failing streams give.
#include "common/style/style_record.h"

#include <gtest/gtest.h>

#include <string>

#include "common/testing/test_streams.h"
#include "platform/storage/memory_stream.h"
#include "platform/storage/storage_error.h"

namespace pellam::engine {
namespace {

using Bytes = std::vector<BYTE>;

// The record format written out independently of the code under test.
void Le32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void Text(Bytes& out, std::u16string_view text) {
  Le32(out, static_cast<std::uint32_t>(text.size()));
  for (char16_t u : text) {
    out.push_back(static_cast<BYTE>(u & 0xFF));
    out.push_back(static_cast<BYTE>(u >> 8));
  }
}
Bytes Record(std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> entries) {
  Bytes out;
  Le32(out, static_cast<std::uint32_t>(entries.size()));
  for (const auto& [name, value] : entries) {
    Text(out, name);
    Text(out, value);
  }
  return out;
}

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
  EXPECT_EQ(CreateMemoryStream(bytes, stream.GetAddressOf()), S_OK);
  return stream;
}

HRESULT ReadError(IStream* stream) {
  try {
    StyleRecord::Read(stream);
  } catch (const StorageError& e) {
    return e.hr();
  }
  return S_OK;
}

TEST(StyleRecordTest, EncodesStylesExactly) {
  const std::u16string longest(StyleRecord::kMaxTextUnits, u'x');
  struct Case {
    const char* what;
    PreferenceTable::Entries entries;
    Bytes expected;
  };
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
  const Bytes record = Record({{u"b", u"2"}, {u"a", u"1"}, {u"b", u"3"}, {u"B", u"4"}});
  EXPECT_EQ(StyleRecord::Read(StreamOver(record).Get()),
            (PreferenceTable::Entries{{u"B", u"4"}, {u"a", u"1"}, {u"b", u"2"}}));
}

TEST(StyleRecordTest, LoadStopsRightAfterTheRecord) {
  Bytes bytes = Record({{u"a", u"1"}});
  const std::size_t record_size = bytes.size();
  bytes.insert(bytes.end(), {0xAA, 0xBB});
  auto stream = MakeComObject<testing::FaultyStream>(bytes, 0xFFFFFFFF, S_OK);
  StyleRecord::Read(stream.Get());
  EXPECT_EQ(stream->read_position(), record_size);
}

TEST(StyleRecordTest, RefusesTextsLongerThanTheLimitBeforeReadingThem) {
  Bytes record;
  Le32(record, 1);
  Le32(record, StyleRecord::kMaxTextUnits + 1);
  record.resize(record.size() + 2 * (StyleRecord::kMaxTextUnits + 1), 'x');
  Le32(record, 0);
  auto stream = MakeComObject<testing::FaultyStream>(record, 0xFFFFFFFF, S_OK);
  EXPECT_EQ(ReadError(stream.Get()), STG_E_READFAULT);
  EXPECT_EQ(stream->read_position(), 8u);

  Bytes huge_value = Record({{u"a", u""}});
  huge_value.resize(huge_value.size() - 4);
  Le32(huge_value, 0xFFFFFFFF);
  EXPECT_EQ(ReadError(StreamOver(huge_value).Get()), STG_E_READFAULT);
}

TEST(StyleRecordTest, EveryTruncationIsAReadFault) {
  const Bytes record = Record({{u"HTML", u"1"}, {u"SGML", u""}});
  for (std::size_t size = 0; size < record.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_EQ(ReadError(StreamOver(Bytes(record.begin(), record.begin() + size)).Get()),
              STG_E_READFAULT);
  }
  Bytes more_entries_announced = record;
  more_entries_announced[0] = 3;
  EXPECT_EQ(ReadError(StreamOver(more_entries_announced).Get()), STG_E_READFAULT);
}

TEST(StyleRecordTest, StreamFailuresComeBackAsTheStreamGaveThem) {
  const Bytes record = Record({{u"HTML", u"1"}});
  for (ULONG budget : {0u, 4u, 10u}) {
    SCOPED_TRACE(budget);
    auto failing = MakeComObject<testing::FaultyStream>(record, budget, STG_E_ACCESSDENIED);
    EXPECT_EQ(ReadError(failing.Get()), STG_E_ACCESSDENIED);
    auto short_reads = MakeComObject<testing::FaultyStream>(record, budget, S_OK);
    EXPECT_EQ(ReadError(short_reads.Get()), STG_E_READFAULT);
  }

  const PreferenceTable::Entries entries{{u"HTML", u"1"}};
  auto refusing = MakeComObject<testing::FaultyStream>(Bytes{}, 3, STG_E_MEDIUMFULL);
  try {
    StyleRecord::Write(entries, refusing.Get());
    ADD_FAILURE() << "a refused write passed";
  } catch (const StorageError& e) {
    EXPECT_EQ(e.hr(), STG_E_MEDIUMFULL);
  }
  auto short_writes = MakeComObject<testing::FaultyStream>(Bytes{}, 3, S_OK);
  try {
    StyleRecord::Write(entries, short_writes.Get());
    ADD_FAILURE() << "a short write passed";
  } catch (const StorageError& e) {
    EXPECT_EQ(e.hr(), STG_E_WRITEFAULT);
  }
}

}  // namespace
}  // namespace pellam::engine
