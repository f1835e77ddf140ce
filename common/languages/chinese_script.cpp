/*
 * Judges a text by converting it to each Chinese code page and testing its double-byte characters
 * against ranges of lead and trail bytes. Kana is looked for first and outranks both code pages.
 * Single-byte characters are passed over, so they favour neither.
 */
#include "common/languages/chinese_script.h"

#include <algorithm>

#include "common/languages/code_page_conversion.h"
#include "platform/text/win_code_page.h"

namespace pellam {
namespace {

struct ByteRange {
  unsigned char low;
  unsigned char high;
  bool Holds(unsigned char b) const { return b >= low && b <= high; }
};

// True when every double-byte character of `text` in `code_page` lies in the
// given lead and trail ranges; a lead byte with nothing after it fails.
template <std::size_t L, std::size_t T>
bool Fits(std::u16string_view text, UINT code_page, const ByteRange (&leads)[L],
          const ByteRange (&trails)[T]) {
  const std::string bytes = WideToCodePage(text, code_page);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (!IsDBCSLeadByteEx(code_page, lead)) continue;
    if (i + 1 >= bytes.size()) return false;
    const auto trail = static_cast<unsigned char>(bytes[i + 1]);
    // Makes a predicate for one byte, so the same test serves leads and trails.
    const auto holds = [](unsigned char b) {
      return [b](const ByteRange& r) { return r.Holds(b); };
    };
    if (std::none_of(std::begin(leads), std::end(leads), holds(lead)) ||
        std::none_of(std::begin(trails), std::end(trails), holds(trail))) {
      return false;
    }
    // Steps over the trail byte; a trail such as 0xA1 could otherwise be taken for the next lead.
    ++i;
  }
  return true;
}

}  // namespace

bool ContainsKana(std::u16string_view text) {
  // The range spans hiragana and full-width katakana; half-width katakana lies outside it.
  return std::any_of(text.begin(), text.end(),
                     [](char16_t c) { return c >= 0x3041 && c <= 0x30FE; });
}

bool FitsCodePage950(std::u16string_view text) {
  // Leads 0xC7 and 0xC8 fall in the gap: the bytes A4 40 fit, C7 40 do not.
  static constexpr ByteRange kLeads[] = {{0xA1, 0xC6}, {0xC9, 0xF9}};
  static constexpr ByteRange kTrails[] = {{0x40, 0x7E}, {0xA1, 0xFE}};
  return Fits(text, kTraditionalChinese, kLeads, kTrails);
}

bool FitsCodePage936(std::u16string_view text) {
  // Trails start at 0xA1, so B0 A1 fits while B0 40 fails.
  static constexpr ByteRange kLeads[] = {{0xA1, 0xA9}, {0xB0, 0xF7}};
  static constexpr ByteRange kTrails[] = {{0xA1, 0xFE}};
  return Fits(text, kSimplifiedChinese, kLeads, kTrails);
}

UINT ClassifyChineseScript(std::u16string_view text) {
  if (ContainsKana(text)) return kJapanese;
  const bool traditional = FitsCodePage950(text);
  const bool simplified = FitsCodePage936(text);
  // Equal answers decide nothing: "abc" fits both code pages and gives 0.
  if (traditional == simplified) return 0;
  return simplified ? kSimplifiedChinese : kTraditionalChinese;
}

}  // namespace pellam
