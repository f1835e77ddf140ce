/*
 * Converts between UTF-8 and UTF-16, with the caller's policy choosing between U+FFFD and failure
 * for ill-formed input. Utf16ToUtf8 makes two passes, one to measure and one to write, and both
 * must classify surrogates alike or the writes would not fit the buffer. Utf8ToUtf16 makes one
 * pass into a buffer sized for the worst case: common sequences are decoded inline, and the rest
 * go through DecodeUtf8, which alone decides what is ill-formed.
 */
#include "platform/text/utf.h"

namespace pellam {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes `cp` at `o` in UTF-8; the position after it.
char* PutUtf8(char* o, char32_t cp) {
  // The caller provides the room, up to four bytes. U+65E5 takes the third branch and gives E6 97
  // A5.
  if (cp < 0x80) {
    *o++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *o++ = static_cast<char>(0xC0 | (cp >> 6));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (cp >> 12));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (cp >> 18));
    *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return o;
}

// Writes `cp` at `o` as one unit or a surrogate pair; the position after it.
char16_t* PutUtf16(char16_t* o, char32_t cp) {
  if (cp < 0x10000) {
    *o++ = static_cast<char16_t>(cp);
  } else {
    // Leaves 20 bits, ten for each half: 1F600 becomes F600, giving D83D and DE00.
    cp -= 0x10000;
    *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
  return o;
}

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Decodes one UTF-8 sequence at text[i]; returns the code point or -1 when
// ill-formed (overlong, surrogate, out of range, truncated), advancing i past
// the maximal ill-formed prefix as Unicode recommends.
long DecodeUtf8(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int length;
  char32_t cp;
  // Bounds for the next byte. Some leads narrow them for the second byte: E0 and F0 to shut out
  // overlong forms, ED surrogates, and F4 values above 10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // Passing the bad byte keeps the caller's loop moving.
    ++i;
    return -1;
  }
  ++i;
  for (int k = 1; k < length; ++k) {
    if (i >= text.size()) return -1;
    unsigned char b = byte(i);
    // The offending byte is not consumed, since it may start a character: E6 41 fails at 41, which
    // is then read as A.
    if (b < lo || b > hi) return -1;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return static_cast<long>(cp);
}

}  // namespace

std::optional<std::string> Utf16ToUtf8(std::u16string_view text, BadUnits policy) {
  // Measured first, then written in place.
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      bytes += 4;
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      // Refusal happens while measuring, so the writing pass needs no policy check.
      if (policy == BadUnits::kRefuse) return std::nullopt;
      // U+FFFD takes three bytes in UTF-8.
      bytes += 3;
    } else {
      bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
  }
  std::string out(bytes, '\0');
  char* o = out.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    char32_t cp = u;
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // D83D DE00 gives 10000 + F400 + 200 = 1F600.
      cp = 0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      cp = kReplacement;
    }
    o = PutUtf8(o, cp);
  }
  return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text, BadUnits policy) {
  std::u16string out(text.size(), u'\0');  // never more units than bytes
  char16_t* o = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b0 = in[i];
    // Short roads for ASCII and well-formed two- and three-byte sequences.
    if (b0 < 0x80) {
      *o++ = b0;
      ++i;
      continue;
    }
    if (b0 >= 0xC2 && b0 < 0xE0 && i + 1 < n && IsContinuation(in[i + 1])) {
      *o++ = static_cast<char16_t>((b0 & 0x1F) << 6 | (in[i + 1] & 0x3F));
      i += 2;
      continue;
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && i + 2 < n && IsContinuation(in[i + 1]) &&
        IsContinuation(in[i + 2])) {
      const auto unit =
          static_cast<char16_t>((b0 & 0x0F) << 12 | (in[i + 1] & 0x3F) << 6 | (in[i + 2] & 0x3F));
      // Overlong forms and surrogates, such as ED A0 80 (D800), fall through with i unmoved.
      // DecodeUtf8 then rejects the three bytes one at a time, giving three U+FFFD, still no more
      // units than bytes.
      if (unit >= 0x800 && !IsHighSurrogate(unit) && !IsLowSurrogate(unit)) {
        *o++ = unit;
        i += 3;
        continue;
      }
    }
    long cp = DecodeUtf8(text, i);
    if (cp < 0) {
      if (policy == BadUnits::kRefuse) return std::nullopt;
      cp = kReplacement;
    }
    o = PutUtf16(o, static_cast<char32_t>(cp));
  }
  // Cuts off the unused tail of the worst-case buffer.
  out.resize(o - out.data());
  return out;
}

// std::nullopt is returned under kRefuse alone, so the result can be dereferenced unchecked here
// and in ToUtf16.
std::string ToUtf8(std::u16string_view text) {
  return *Utf16ToUtf8(text, BadUnits::kReplace);
}

std::u16string ToUtf16(std::string_view text) {
  return *Utf8ToUtf16(text, BadUnits::kReplace);
}

}  // namespace pellam
