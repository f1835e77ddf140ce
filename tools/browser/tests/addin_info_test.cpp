// The saved image: written whole or not at all reported, read field by
// field, damaged images taken as far as they go.
#include "tools/browser/addin_info.h"

#include <gtest/gtest.h>

#include "common/testing/test_streams.h"
#include "platform/base/hresult_exception.h"
#include "platform/storage/memory_stream.h"

namespace pellam::tools::browser {
namespace {

using engine::testing::FaultyStream;

// Little-endian image bytes, built field by field.
struct Image {
  std::vector<BYTE> bytes;
  Image& Count(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(value >> shift));
    return *this;
  }
  Image& Text(std::u16string_view text) {
    Count(static_cast<std::uint32_t>(text.size()));
    for (char16_t unit : text) {
      bytes.push_back(static_cast<BYTE>(unit));
      bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return *this;
  }
};

AddinInfo Sample() {
  AddinInfo info;
  info.source = u"English";
  info.target = u"Japanese";
  info.styles = {{u"English to Japanese", u"01"}, {u"Japanese to English", u""}};
  info.view_type = 2;
  info.properties = {{u"Font", u"明朝"}};
  return info;
}

std::vector<BYTE> Written(const AddinInfo& info) {
  ComPtr<IStream> stream;
  EXPECT_EQ(CreateMemoryStream(stream.GetAddressOf()), S_OK);
  WriteAddinInfo(stream.Get(), info);
  std::vector<BYTE> bytes;
  EXPECT_EQ(ReadStreamBytes(stream.Get(), &bytes), S_OK);
  return bytes;
}

AddinInfoRead Read(
    const std::vector<BYTE>& bytes, AddinInfo& info,
    std::function<bool(const std::u16string&)> keep = [](auto&) { return true; }) {
  ComPtr<IStream> stream;
  EXPECT_EQ(CreateMemoryStream(bytes, stream.GetAddressOf()), S_OK);
  return ReadAddinInfo(stream.Get(), info, keep);
}

TEST(AddinInfoTest, WritesTheImageByteForByte) {
  const std::vector<BYTE> expected = Image()
                                         .Count(300)
                                         .Text(u"English")
                                         .Text(u"Japanese")
                                         .Count(2)
                                         .Text(u"English to Japanese")
                                         .Text(u"01")
                                         .Text(u"Japanese to English")
                                         .Text(u"")
                                         .Count(2)
                                         .Count(1)
                                         .Text(u"Font")
                                         .Text(u"明朝")
                                         .bytes;
  EXPECT_EQ(Written(Sample()), expected);
  AddinInfo back;
  EXPECT_EQ(Read(expected, back), AddinInfoRead::kWhole);
  EXPECT_EQ(back.source, u"English");
  EXPECT_EQ(back.styles, Sample().styles);
  EXPECT_EQ(back.view_type, 2);
  EXPECT_EQ(back.properties, Sample().properties);
}

TEST(AddinInfoTest, DamagedImagesAreTakenAsFarAsTheyGo) {
  const std::vector<BYTE> whole = Written(Sample());
  const std::vector<BYTE> old =
      Image().Count(200).Text(u"ChineseS").Text(u"Japanese").Count(0).Count(3).bytes;
  const std::vector<BYTE> long_text = Image().Count(300).Count(102401).bytes;
  std::vector<BYTE> cut_in_styles(whole.begin(), whole.begin() + 4 + 18 + 20 + 4 + 42 + 8 + 3);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    AddinInfoRead read;
    std::u16string source;
    std::size_t styles;
    std::int32_t view_type;
    std::size_t properties;
  } cases[] = {
      {"empty", {}, AddinInfoRead::kOtherVersion, u"", 0, 0, 0},
      {"cut in the version", {0x2C, 0x01}, AddinInfoRead::kOtherVersion, u"", 0, 0, 0},
      {"other version", Image().Count(301).Text(u"x").bytes, AddinInfoRead::kOtherVersion, u"", 0,
       0, 0},
      {"version 200", old, AddinInfoRead::kWhole, u"ChineseS", 0, 3, 0},
      {"text over the limit", long_text, AddinInfoRead::kPartial, u"", 0, 0, 0},
      {"cut in the styles", cut_in_styles, AddinInfoRead::kPartial, u"English", 1, 0, 0},
      {"cut before the last byte",
       {whole.begin(), whole.end() - 1},
       AddinInfoRead::kPartial,
       u"English",
       2,
       2,
       0},
      {"trailing bytes",
       [&] {
         std::vector<BYTE> b = whole;
         b.resize(b.size() + 100);
         return b;
       }(),
       AddinInfoRead::kWhole, u"English", 2, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddinInfo info;
    EXPECT_EQ(Read(c.bytes, info), c.read);
    EXPECT_EQ(info.source, c.source);
    EXPECT_EQ(info.styles.size(), c.styles);
    EXPECT_EQ(info.view_type, c.view_type);
    EXPECT_EQ(info.properties.size(), c.properties);
  }
}

TEST(AddinInfoTest, StylesAreKeptOnlyWhenAskedAndNeverReplaced) {
  AddinInfo info;
  info.styles[u"Japanese to English"] = u"03";
  EXPECT_EQ(Read(Written(Sample()), info,
                 [](const std::u16string& pair) { return pair != u"English to Japanese"; }),
            AddinInfoRead::kWhole);
  EXPECT_EQ(info.styles,
            (std::map<std::u16string, std::u16string>{{u"Japanese to English", u"03"}}));
}

TEST(AddinInfoTest, AFailedOrShortWriteRaises) {
  for (HRESULT failure : {STG_E_WRITEFAULT, S_OK}) {
    SCOPED_TRACE(failure);
    auto stream = MakeComObject<FaultyStream>(std::vector<BYTE>{}, 30, failure);
    try {
      WriteAddinInfo(stream.Get(), Sample());
      ADD_FAILURE() << "no failure raised";
    } catch (const HresultException& e) {
      EXPECT_EQ(e.hr(), failure == S_OK ? STG_E_MEDIUMFULL : failure);
    }
  }
}

TEST(AddinInfoTest, TheSavedImageIsReplacedWhole) {
  EXPECT_FALSE(LoadSavedAddinInfo());
  const std::vector<BYTE> first = Written(Sample());
  StoreSavedAddinInfo(first);
  EXPECT_EQ(LoadSavedAddinInfo(), first);
  const std::vector<BYTE> second = Image().Count(300).bytes;
  StoreSavedAddinInfo(second);
  EXPECT_EQ(LoadSavedAddinInfo(), second);
}

}  // namespace
}  // namespace pellam::tools::browser
