/*
 * Checks and copies the raw text arguments of the exports. The narrow and UTF-16 functions share
 * two templates, one finding the terminator within a bound and one writing with a terminator.
 * ExtractFirstSentence builds on both, and failures leave as SdkError.
 */
#include "standins/common/sdk_text.h"

#include "standins/common/sdk_result.h"

namespace pellam::standins {
namespace {

template <typename Char>
std::basic_string_view<Char> ReadBounded(const Char* text, size_t max_units) {
  if (text == nullptr) throw SdkError(kBadArgument, "null text");
  // The bound is inclusive because the terminator does not count: with max_units 3, "abc" is
  // accepted through its NUL at index 3.
  for (size_t i = 0; i <= max_units; ++i) {
    if (text[i] == 0) return {text, i};
  }
  throw SdkError(kTooLong, "text too long");
}

template <typename Char>
void WriteBounded(std::basic_string_view<Char> text, Char* out, int32_t size) {
  if (out == nullptr || size < 1) throw SdkError(kBadArgument, "bad output buffer");
  // Equality fails too, since the terminator needs a unit: a size of 4 holds at most 3 units of
  // text.
  if (text.size() >= static_cast<size_t>(size)) {
    out[0] = 0;
    throw SdkError(kBufferTooSmall, "output does not fit");
  }
  text.copy(out, text.size());
  out[text.size()] = 0;
}

bool IsSentenceEnd(char16_t c) {
  return std::u16string_view(u"。．！？.!?").find(c) != std::u16string_view::npos;
}

bool IsClosing(char16_t c) {
  return std::u16string_view(u"」』）)\"'”’】》〉").find(c) != std::u16string_view::npos;
}

}  // namespace

std::u16string_view ReadText(const char16_t* text, size_t max_units) {
  return ReadBounded(text, max_units);
}

std::string_view ReadAnsi(const char* text, size_t max_bytes) {
  return ReadBounded(text, max_bytes);
}

std::u16string_view ReadOptionalText(const char16_t* text, size_t max_units) {
  return text == nullptr ? std::u16string_view() : ReadBounded(text, max_units);
}

void WriteText(std::u16string_view text, char16_t* out, int32_t size) {
  WriteBounded(text, out, size);
}

void WriteText(std::string_view text, char* out, int32_t size) {
  WriteBounded(text, out, size);
}

void ClearText(char16_t* out, int32_t size) {
  if (out != nullptr && size >= 1) out[0] = 0;
}

// Three scans move one index: to the first end mark, past the run of marks, past the closers. For
// (Hi!) Bye. the index stops at 3, then 4, then 5, so (Hi!) is copied and `used` is 5. When the
// copy throws, `used` is left untouched.
void ExtractFirstSentence(const char16_t* text, size_t max_units, char16_t* out, int32_t size,
                          int32_t* used) {
  ClearText(out, size);
  std::u16string_view all = ReadText(text, max_units);
  size_t i = 0;
  while (i < all.size() && !IsSentenceEnd(all[i])) ++i;
  while (i < all.size() && IsSentenceEnd(all[i])) ++i;
  while (i < all.size() && IsClosing(all[i])) ++i;
  WriteText(all.substr(0, i), out, size);
  if (used != nullptr) *used = static_cast<int32_t>(i);
}

}  // namespace pellam::standins
