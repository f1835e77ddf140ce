/*
 * Walks through 7-bit JIS text, follows its escape sequences and writes Shift-JIS. mode_ and
 * shifted_out_ say how the next graphic byte is read, escape_ how far an escape sequence has come,
 * and first_byte_ holds half a pair; all four survive between Convert calls. Each round tries the
 * fast runs first, then an open escape, then a held first byte, then a fresh byte. An open escape
 * and a held byte never occur together, because ESC first flushes the byte.
 */
#include "framework/codes/seven_to_shift_jis_convertor.h"

#include "framework/codes/jis_pair_table.h"

namespace pellam::framework {
namespace {

constexpr unsigned char kEsc = 0x1B, kShiftOut = 0x0E, kShiftIn = 0x0F;

bool IsGraphic(unsigned char b) {
  return b >= 0x21 && b <= 0x7E;
}

}  // namespace

std::size_t SevenToShiftJISConvertor::Convert(char* destination, const char* source,
                                              std::size_t length) {
  auto* out = reinterpret_cast<unsigned char*>(destination);
  const auto* in = reinterpret_cast<const unsigned char*>(source);
  const auto* const end = in + length;
  unsigned char* const start = out;
  while (in != end) {
    if (escape_ == Escape::kNone && first_byte_ < 0 && !shifted_out_) {
      // The common runs: kanji pairs, and single bytes that change no state.
      if (mode_ == Mode::kKanji) {
        // Needs two bytes in hand; a lone last byte goes to first_byte_ below and waits for the
        // next call.
        while (end - in >= 2 && IsGraphic(in[0]) && IsGraphic(in[1])) {
          const std::uint16_t pair = JisPairToSjis(in[0], in[1]);
          *out++ = static_cast<unsigned char>(pair >> 8);
          *out++ = static_cast<unsigned char>(pair);
          in += 2;
        }
      } else if (mode_ == Mode::kSingle) {
        while (in != end && *in >= 0x20 && *in != kEsc) *out++ = *in++;
      }
      if (in == end) break;
    }
    // Only looked at here; whichever path it takes below steps past it exactly once.
    const unsigned char b = *in;
    if (escape_ != Escape::kNone) {
      ++in;
      switch (escape_) {
        case Escape::kStarted:
          // A byte other than the four below ends the sequence and is dropped with its ESC, so a
          // ESC z b gives ab.
          escape_ = Escape::kNone;
          if (b == '$')
            escape_ = Escape::kDollar;
          else if (b == '(')
            escape_ = Escape::kParen;
          else if (b == 'K')
            mode_ = Mode::kKanji;
          else if (b == 'H')
            mode_ = Mode::kSingle;
          break;
        case Escape::kDollar:
          escape_ = Escape::kNone;
          if (b == '(' || b == ')')
            escape_ = Escape::kDollarParen;
          else
            mode_ = Mode::kKanji;
          break;
        case Escape::kDollarParen:
          escape_ = Escape::kNone;
          mode_ = b == 'D' ? Mode::kSupplementary : Mode::kKanji;
          break;
        case Escape::kParen:
          escape_ = Escape::kNone;
          mode_ = b == 'I' ? Mode::kKana : Mode::kSingle;
          break;
        case Escape::kNone:
          break;
      }
      continue;
    }
    if (first_byte_ >= 0) {
      if (IsGraphic(b)) {
        ++in;
        // While a byte is held, mode_ is kKanji or kSupplementary: only an escape or a line break
        // changes mode_, and both flush the byte first.
        if (mode_ == Mode::kKanji) {
          const std::uint16_t pair = JisPairToSjis(static_cast<unsigned>(first_byte_), b);
          *out++ = static_cast<unsigned char>(pair >> 8);
          *out++ = static_cast<unsigned char>(pair);
        } else {
          *out++ = kGeta[0];
          *out++ = kGeta[1];
        }
        first_byte_ = -1;
        continue;
      }
      // A pair cut short by a control byte: the lone byte is kept as it is.
      *out++ = static_cast<unsigned char>(first_byte_);
      // b has not been consumed and goes on as a fresh byte: in kanji mode, 30 0D writes 30 and
      // then the line break.
      first_byte_ = -1;
    }
    ++in;
    if (b == '\n' || b == '\r') {
      // A missing return escape thus garbles text only up to the end of its line.
      mode_ = Mode::kSingle;
      shifted_out_ = false;
      *out++ = b;
    } else if (b == kEsc) {
      escape_ = Escape::kStarted;
    } else if (b == kShiftOut) {
      shifted_out_ = true;
    } else if (b == kShiftIn) {
      shifted_out_ = false;
    } else if (!IsGraphic(b)) {
      *out++ = b;
    } else if (shifted_out_ || mode_ == Mode::kKana) {
      // Half-width katakana: 21-5F are the Shift-JIS single bytes A1-DF.
      *out++ = b <= 0x5F ? static_cast<unsigned char>(b + 0x80) : b;
    } else if (mode_ == Mode::kSingle) {
      *out++ = b;
    } else {
      first_byte_ = b;
    }
  }
  return static_cast<std::size_t>(out - start);
}

std::size_t SevenToShiftJISConvertor::Finish(char* destination) {
  // An unfinished escape sequence is dropped like any unknown one.
  escape_ = Escape::kNone;
  if (first_byte_ < 0) return 0;
  destination[0] = static_cast<char>(first_byte_);
  first_byte_ = -1;
  return 1;
}

}  // namespace pellam::framework
