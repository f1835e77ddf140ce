#include "batch/documents/newline_conversion.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/chain/text_offset_adjuster.h"

namespace pellam::batch {
namespace {

// Index of the first CR at or after `from`, or the text's size.
template <typename Char>
std::size_t FindCR(std::basic_string_view<Char> text, std::size_t from) {
  const std::size_t at = text.find(Char('\r'), from);
  return at == std::basic_string_view<Char>::npos ? text.size() : at;
}

// Copies runs between CRs whole; a text without CR is one copy.
template <typename Char>
std::basic_string<Char> ToLF(std::basic_string_view<Char> text) {
  std::size_t cr = FindCR(text, 0);
  if (cr == text.size()) return std::basic_string<Char>(text);
  std::basic_string<Char> out;
  out.reserve(text.size());
  std::size_t from = 0;
  while (cr < text.size()) {
    out.append(text, from, cr - from);
    out.push_back(Char('\n'));
    from = cr + 1;
    if (from < text.size() && text[from] == Char('\n')) ++from;
    cr = FindCR(text, from);
  }
  out.append(text, from);
  return out;
}

// Index of the first unit at or after `from` below 0x0E (CR, LF and the
// controls before them), or the text's size. Eight bytes are tested at a
// time: (w - 0x0E in each lane) & ~w & (each lane's top bit) is nonzero
// exactly when some lane holds a value below 0x0E; borrows may mark the
// wrong lane, so such a word is then looked at unit by unit.
template <typename Char>
std::size_t SkipToLowUnit(std::basic_string_view<Char> text, std::size_t from) {
  using Unit = std::make_unsigned_t<Char>;
  constexpr std::size_t kLanes = sizeof(std::uint64_t) / sizeof(Char);
  constexpr std::uint64_t kOnes = ~std::uint64_t{0} / std::numeric_limits<Unit>::max();
  constexpr std::uint64_t kTops = kOnes << (8 * sizeof(Char) - 1);
  std::size_t i = from;
  for (; i + kLanes <= text.size(); i += kLanes) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (((word - kOnes * 0x0E) & ~word & kTops) != 0) break;
  }
  while (i < text.size() && static_cast<Unit>(text[i]) >= 0x0E) ++i;
  return i;
}

// Calls `lone(i)` for each lone LF and each lone CR at index i, in order.
template <typename Char, typename Lone>
void ForEachLoneLineEnd(std::basic_string_view<Char> text, Lone&& lone) {
  for (std::size_t i = SkipToLowUnit(text, 0); i < text.size(); i = SkipToLowUnit(text, i + 1)) {
    const Char c = text[i];
    if ((c == Char('\n') && (i == 0 || text[i - 1] != Char('\r'))) ||
        (c == Char('\r') && (i + 1 == text.size() || text[i + 1] != Char('\n'))))
      lone(i);
  }
}

// Counts the units to add first, so that the output is allocated once at
// its size, then copies the runs between lone line ends whole.
template <typename Char>
std::basic_string<Char> ToCRLF(std::basic_string_view<Char> text) {
  std::size_t added = 0;
  ForEachLoneLineEnd(text, [&added](std::size_t) { ++added; });
  if (added == 0) return std::basic_string<Char>(text);
  std::basic_string<Char> out;
  out.reserve(text.size() + added);
  std::size_t from = 0;
  ForEachLoneLineEnd(text, [&](std::size_t i) {
    if (text[i] == Char('\n')) {
      out.append(text, from, i - from);
      out.push_back(Char('\r'));
      from = i;
    } else {
      out.append(text, from, i + 1 - from);
      out.push_back(Char('\n'));
      from = i + 1;
    }
  });
  out.append(text, from);
  return out;
}

}  // namespace

std::string ToLFNewlines(std::string_view text) {
  return ToLF(text);
}
std::u16string ToLFNewlines(std::u16string_view text) {
  return ToLF(text);
}
std::string ToCRLFNewlines(std::string_view text) {
  return ToCRLF(text);
}
std::u16string ToCRLFNewlines(std::u16string_view text) {
  return ToCRLF(text);
}

void ToLFNewlinesInPlace(std::string* text) {
  if (text != nullptr) *text = ToLF(std::string_view(*text));
}
void ToLFNewlinesInPlace(std::u16string* text) {
  if (text != nullptr) *text = ToLF(std::u16string_view(*text));
}
void ToCRLFNewlinesInPlace(std::string* text) {
  if (text != nullptr) *text = ToCRLF(std::string_view(*text));
}
void ToCRLFNewlinesInPlace(std::u16string* text) {
  if (text != nullptr) *text = ToCRLF(std::u16string_view(*text));
}

void ToLFNewlinesKeepingWordRanges(std::u16string* text, engine::WordAlignments& words,
                                   bool source_side) {
  if (text == nullptr) return;
  engine::TextOffsetAdjuster_DictSourceInfo adjuster(&words, source_side);
  *text = engine::NativeNewlinesToNL(*text, adjuster);
}

}  // namespace pellam::batch
