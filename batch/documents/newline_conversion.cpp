#include "batch/documents/newline_conversion.h"

#include "engine/chain/text_offset_adjuster.h"

namespace pellam::batch {
namespace {

template <typename Char>
std::basic_string<Char> ToLF(std::basic_string_view<Char> text) {
  std::basic_string<Char> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != Char('\r')) {
      out.push_back(text[i]);
      continue;
    }
    out.push_back(Char('\n'));
    if (i + 1 < text.size() && text[i + 1] == Char('\n')) ++i;
  }
  return out;
}

template <typename Char>
std::basic_string<Char> ToCRLF(std::basic_string_view<Char> text) {
  std::basic_string<Char> out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (c == Char('\n') && (i == 0 || text[i - 1] != Char('\r'))) out.push_back(Char('\r'));
    out.push_back(c);
    if (c == Char('\r') && (i + 1 == text.size() || text[i + 1] != Char('\n')))
      out.push_back(Char('\n'));
  }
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
