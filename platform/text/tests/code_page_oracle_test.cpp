// Each table-driven code page against Windows' own mapping table: every
// round-trip entry both ways, every decode-only entry, every best-fit entry,
// and nothing mapped beyond the table. Differences that remain are listed in
// kKnownDifferences with the reason. The tables are an extract checked in
// under testdata/codepages (see scripts/extract-codepage-testdata): the
// single-byte pages whole; of a double-byte page every one-byte entry and
// the rows its "# Rows kept:" line names, which are then checked as
// completely as a whole table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/code_page.h"

namespace pellam {
namespace {

struct Mapping {
  char16_t unit;
  std::string bytes;
  int kind;  // 0 round trip, 1 best fit (encode only), 3 decode only
};

// The lines of Windows' mapping table for the code page (empty if none).
std::vector<std::string> TableLines(UINT number) {
  const std::filesystem::path folder = PELLAM_TEST_DATA_DIR + "/codepages";
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.path().filename().string().starts_with("windows-" + std::to_string(number) + "-"))
      continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

std::vector<Mapping> LoadMappings(UINT number) {
  static const std::regex line_re(R"(^<U([0-9A-F]{4,6})>\s+((?:\\x[0-9A-F]{2})+)\s+\|([0-3]))");
  std::vector<Mapping> mappings;
  for (const std::string& line : TableLines(number)) {
    std::smatch m;
    if (!std::regex_search(line, m, line_re)) continue;
    Mapping mapping{static_cast<char16_t>(std::stoul(m[1], nullptr, 16)), {}, std::stoi(m[3])};
    const std::string hex = m[2];
    for (std::size_t i = 0; i < hex.size(); i += 4)
      mapping.bytes.push_back(static_cast<char>(std::stoul(hex.substr(i + 2, 2), nullptr, 16)));
    if (mapping.kind != 2) mappings.push_back(mapping);
  }
  return mappings;
}

// The lead bytes whose rows the table holds whole; nullopt when it holds
// every row.
std::optional<std::set<int>> KeptRows(UINT number) {
  static const std::string marker = "# Rows kept:";
  for (const std::string& line : TableLines(number)) {
    if (!line.starts_with(marker)) continue;
    std::set<int> rows;
    std::istringstream in(line.substr(marker.size()));
    for (std::string lead; in >> lead;) rows.insert(std::stoi(lead, nullptr, 16));
    return rows;
  }
  return std::nullopt;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

std::string Hex(std::u16string_view units) {
  std::string out;
  char buf[8];
  for (char16_t u : units) {
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(u));
    out += buf;
  }
  return out;
}

// One difference between our converter and Windows' table.
struct Difference {
  enum Direction { kDecode, kEncode } direction;
  char16_t unit;      // the character concerned
  std::string bytes;  // the byte sequence concerned (Windows' when encoding)
  // Encoding with best fit: Windows' entry is a best fit (not a round trip),
  // and the bytes we write (empty: none, the default character).
  bool best_fit = false;
  std::string ours = {};
};

// A class of differences we keep on purpose, with the reason.
struct KnownDifference {
  std::set<UINT> code_pages;
  const char* reason;
  std::function<bool(const Difference&)> covers;
};

bool InRange(char16_t u, char16_t first, char16_t last) {
  return u >= first && u <= last;
}
unsigned Byte(const Difference& d, std::size_t i) {
  return i < d.bytes.size() ? static_cast<unsigned char>(d.bytes[i]) : 0x100;
}

const std::vector<KnownDifference>& KnownDifferences() {
  static const std::vector<KnownDifference> known = {
      {{936},
       "ICU's windows-936 also best-fits the half-width symbols U+FFE9-U+FFEE to their "
       "full-width look-alikes, where Windows writes the default character",
       [](const Difference& d) {
         return d.direction == Difference::kEncode && InRange(d.unit, 0xFFE9, 0xFFEE);
       }},
      {{20932},
       "IBM extension kanji: Windows puts them in JIS X 0212 rows 0x73-0x74 (lead F3/F4, "
       "trail 21-7E) in an order no converter shares; they stay unmapped",
       [](const Difference& d) {
         return d.bytes.size() == 2 && (Byte(d, 0) == 0xF3 || Byte(d, 0) == 0xF4) &&
                Byte(d, 1) >= 0x21 && Byte(d, 1) <= 0x7E;
       }},
      {{51932},
       "Windows' 51932 decoder also reads malformed pairs whose second byte lies outside "
       "A1-FE (Shift-JIS style trail bytes); ours treats them as invalid EUC-JP",
       [](const Difference& d) {
         return d.direction == Difference::kDecode && d.bytes.size() == 2 &&
                (Byte(d, 1) < 0xA1 || Byte(d, 1) > 0xFE);
       }},
      {{51932},
       "Windows writes the private-use characters U+E000-U+E757 as their Shift-JIS bytes "
       "(932's user-defined rows F040-F9FC), which are no EUC-JP; ours writes the default "
       "character",
       [](const Difference& d) {
         return d.direction == Difference::kEncode && InRange(d.unit, 0xE000, 0xF8FF);
       }},
      {{51932},
       "8E FD and 8E FE: Windows reads them as U+F8F1/U+F8F2, outside the katakana row "
       "of EUC-JP; ours treats them as invalid",
       [](const Difference& d) { return d.bytes == "\x8E\xFD" || d.bytes == "\x8E\xFE"; }},
      {{932, 1250, 1251, 1252, 1253, 1254, 1255, 51932},
       "best fit: Windows' own look-alike that neither ICU's fallbacks nor a compatibility "
       "decomposition gives (letters with a stroke or bar, spacing accents and combining "
       "marks, Greek letters, arrows, box drawing, math and currency symbols); ours writes "
       "the default character",
       [](const Difference& d) { return d.best_fit && d.ours.empty(); }},
      {{932, 1250, 1251, 1252, 1253, 1254, 51932},
       "best fit: our rules give another look-alike than Windows' (spacing accents to a "
       "space, U+212B Angstrom to A, the broken bar to its full-width form, where Windows "
       "writes the degree sign, A with ring, a vertical line)",
       [](const Difference& d) { return d.best_fit && !d.ours.empty(); }},
      {{932, 1250, 1251, 1252, 1253, 1254, 1256, 51932},
       "best fit: the decomposition reaches compatibility characters Windows' list leaves "
       "out (circled, small and vertical forms, Roman numerals, super- and subscripts, "
       "modifier letters, Latin-1 letters in 1256); Windows writes the default character",
       [](const Difference& d) {
         return d.direction == Difference::kEncode && d.bytes.empty() && !d.ours.empty();
       }},
      {{1255, 1256, 1257},
       "best fit: ICU's converter has a few one-way mappings Windows lacks (overline to "
       "macron, Arabic-Indic digits to ASCII digits)",
       [](const Difference& d) {
         return d.direction == Difference::kEncode && d.bytes.empty() && !d.ours.empty();
       }},
  };
  return known;
}

class CodePageOracleTest : public testing::TestWithParam<UINT> {};

// The lead bytes of the table's first state line ("81-9f:1" marks a range).
std::set<int> LoadLeadBytes(UINT number) {
  static const std::regex range_re(R"(([0-9a-f]{1,2})(?:-([0-9a-f]{1,2}))?:1)");
  std::set<int> leads;
  for (const std::string& line : TableLines(number)) {
    if (!line.starts_with("<icu:state>")) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), range_re), end; it != end; ++it) {
      const int first = std::stoi((*it)[1], nullptr, 16);
      const int last = (*it)[2].matched ? std::stoi((*it)[2], nullptr, 16) : first;
      for (int b = first; b <= last; ++b) leads.insert(b);
    }
    break;
  }
  return leads;
}

TEST_P(CodePageOracleTest, HasWindowsLeadBytes) {
  const CodePage* page = CodePage::Find(GetParam());
  ASSERT_NE(page, nullptr);
  std::set<int> leads = LoadLeadBytes(GetParam());
  if (GetParam() == 51932) {
    // Rows F5-F8 hold only the malformed pairs Windows' 51932 decoder reads
    // (see the known differences above); here they are no lead bytes.
    for (int b = 0xF5; b <= 0xF8; ++b) leads.erase(b);
  }
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(page->IsLeadByte(static_cast<unsigned char>(b)), leads.count(b) == 1)
        << std::hex << "byte 0x" << b;
}

TEST_P(CodePageOracleTest, MatchesWindowsTable) {
  const UINT number = GetParam();
  const CodePage* page = CodePage::Find(number);
  ASSERT_NE(page, nullptr);
  const std::vector<Mapping> mappings = LoadMappings(number);
  ASSERT_GT(mappings.size(), 128u) << "no mapping table for " << number;
  // Whether the table holds every entry of the lead byte's row.
  const std::optional<std::set<int>> rows = KeptRows(number);
  auto row_kept = [&](unsigned char lead) { return !rows || rows->count(lead) == 1; };

  std::vector<Difference> differences;
  std::set<std::string> decodable;            // byte sequences Windows decodes
  std::map<char16_t, std::string> encodable;  // units Windows encodes, with best fit
  int best_fits = 0, best_fits_matched = 0;
  CodePage::EncodeOptions exact{.best_fit = false, .default_char = {}, .policy = BadUnits::kRefuse};
  CodePage::EncodeOptions best_fit{
      .best_fit = true, .default_char = {}, .policy = BadUnits::kRefuse};
  for (const Mapping& m : mappings) {
    if (m.kind == 0 || m.kind == 3) {
      decodable.insert(m.bytes);
      if (page->Decode(m.bytes, BadUnits::kRefuse) != std::u16string(1, m.unit))
        differences.push_back({Difference::kDecode, m.unit, m.bytes});
    }
    if (m.kind == 0 || m.kind == 1) {
      encodable[m.unit] = m.bytes;
      auto encoded = page->Encode(std::u16string(1, m.unit), m.kind == 0 ? exact : best_fit);
      if (m.kind == 1) ++best_fits;
      if (!encoded || encoded->bytes != m.bytes)
        differences.push_back({Difference::kEncode, m.unit, m.bytes, m.kind == 1,
                               encoded ? encoded->bytes : std::string()});
      else if (m.kind == 1)
        ++best_fits_matched;
    }
  }
  // Nothing beyond the table: every other unit has no mapping, every other
  // one- and two-byte sequence is invalid (as far as the rows kept tell).
  for (char32_t u = 0; u < 0x10000; ++u) {
    const char16_t unit = static_cast<char16_t>(u);
    if ((u >= 0xD800 && u <= 0xDFFF) || encodable.count(unit)) continue;
    auto encoded = page->Encode(std::u16string(1, unit), best_fit);
    if (encoded && (encoded->bytes.size() < 2 || row_kept(encoded->bytes[0])))
      differences.push_back({Difference::kEncode, unit, {}, false, encoded->bytes});
  }
  for (int first = 0; first < 256; ++first) {
    std::string seq(1, static_cast<char>(first));
    const bool lead = page->IsLeadByte(static_cast<unsigned char>(first));
    if (!lead && !decodable.count(seq) && page->Decode(seq, BadUnits::kRefuse)) {
      differences.push_back(
          {Difference::kDecode, page->Decode(seq, BadUnits::kRefuse)->at(0), seq});
    }
    if (!lead || !row_kept(static_cast<unsigned char>(first))) continue;
    for (int second = 0; second < 256; ++second) {
      std::string pair = seq + static_cast<char>(second);
      if (decodable.count(pair)) continue;
      auto decoded = page->Decode(pair, BadUnits::kRefuse);
      if (decoded && decoded->size() == 1)
        differences.push_back({Difference::kDecode, decoded->at(0), pair});
    }
  }

  std::map<const char*, int> allowed;
  std::vector<std::string> unexplained;
  for (const Difference& d : differences) {
    bool covered = false;
    for (const KnownDifference& k : KnownDifferences()) {
      if (k.code_pages.count(number) && k.covers(d)) {
        ++allowed[k.reason];
        covered = true;
        break;
      }
    }
    if (!covered)
      unexplained.push_back(
          std::string(d.direction == Difference::kDecode ? "decode " : "encode ") +
          Hex(std::u16string(1, d.unit)) + " " + Hex(d.bytes) +
          (d.direction == Difference::kEncode ? " ours " + Hex(d.ours) : std::string()));
  }
  if (best_fits != 0)
    std::printf("  %u: %d of %d best-fit entries match\n", number, best_fits_matched, best_fits);
  for (const auto& [reason, count] : allowed)
    std::printf("  %u: %d known differences: %s\n", number, count, reason);
  EXPECT_TRUE(unexplained.empty()) << unexplained.size() << " differences, first: " << [&] {
    std::string s;
    for (std::size_t i = 0; i < unexplained.size() && i < 40; ++i) s += "\n  " + unexplained[i];
    return s;
  }();
}

INSTANTIATE_TEST_SUITE_P(WindowsTables, CodePageOracleTest,
                         testing::Values(874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254,
                                         1255, 1256, 1257, 1258, 20932, 51932),
                         [](const auto& info) { return "cp" + std::to_string(info.param); });

}  // namespace
}  // namespace pellam
