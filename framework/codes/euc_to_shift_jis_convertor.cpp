/*
 * Turns EUC-JP into Shift-JIS with a small state machine whose state, pending_ and first_byte_,
 * outlives each Convert call, so a character may be split between two pieces. ASCII and pairs that
 * lie whole in one piece take a fast loop. Other bytes go one at a time through the switch, which
 * settles what is held, and then through the tests below it, which may start a new character.
 * Finish has to follow the last piece, or what is still held is lost.
 */
#include "framework/codes/euc_to_shift_jis_convertor.h"

#include "framework/codes/jis_pair_table.h"

namespace pellam::framework {
namespace {

constexpr unsigned char kSingleShift2 = 0x8E, kSingleShift3 = 0x8F;

// Taking 0x80 off a byte in this range gives 0x21-0x7E, the range JisPairToSjis requires.
bool IsEucByte(unsigned char b) {
  return b >= 0xA1 && b <= 0xFE;
}

}  // namespace

std::size_t EUCToShiftJISConvertor::Convert(char* destination, const char* source,
                                            std::size_t length) {
  auto* out = reinterpret_cast<unsigned char*>(destination);
  const auto* in = reinterpret_cast<const unsigned char*>(source);
  const auto* const end = in + length;
  unsigned char* const start = out;
  while (in != end) {
    if (pending_ == Pending::kNone) {
      // The common run: ASCII and whole two-byte characters.
      while (in != end) {
        if (*in < 0x80) {
          *out++ = *in++;
        } else if (IsEucByte(*in) && end - in >= 2 && IsEucByte(in[1])) {
          // Both bytes are read before either is written, so converting in place works. B0 A1
          // becomes row 0x30, cell 0x21 and comes out as 88 9F.
          const std::uint16_t pair = JisPairToSjis(in[0] - 0x80, in[1] - 0x80);
          *out++ = static_cast<unsigned char>(pair >> 8);
          *out++ = static_cast<unsigned char>(pair);
          in += 2;
        } else {
          break;
        }
      }
      if (in == end) break;
    }
    const unsigned char b = *in++;
    switch (pending_) {
      case Pending::kLead:
        pending_ = Pending::kNone;
        if (IsEucByte(b)) {
          const std::uint16_t pair = JisPairToSjis(first_byte_ - 0x80, b - 0x80);
          *out++ = static_cast<unsigned char>(pair >> 8);
          *out++ = static_cast<unsigned char>(pair);
        } else {
          *out++ = first_byte_;
          *out++ = b;
        }
        continue;
      case Pending::kSingleShift2:
        pending_ = Pending::kNone;
        // Katakana is a single byte in Shift-JIS, so 8E B1 gives B1; before any other byte the 8E
        // is put back, so 8E 41 stays 8E 41.
        if (b < 0xA1 || b > 0xDF) *out++ = kSingleShift2;
        *out++ = b;
        continue;
      case Pending::kSingleShift3:
        if (IsEucByte(b)) {
          // b is not stored, because the output is 〓 whichever character this is.
          pending_ = Pending::kSingleShift3Lead;
          continue;
        }
        // 8F not followed by a character: copied, and b read afresh below.
        pending_ = Pending::kNone;
        *out++ = kSingleShift3;
        break;
      case Pending::kSingleShift3Lead:
        pending_ = Pending::kNone;
        if (IsEucByte(b)) {
          *out++ = kGeta[0];
          *out++ = kGeta[1];
          continue;
        }
        // A character cut short: 〓 stands for it and b is read afresh.
        *out++ = kGeta[0];
        *out++ = kGeta[1];
        break;
      case Pending::kNone:
        break;
    }
    if (IsEucByte(b)) {
      first_byte_ = b;
      pending_ = Pending::kLead;
    } else if (b == kSingleShift2) {
      pending_ = Pending::kSingleShift2;
    } else if (b == kSingleShift3) {
      pending_ = Pending::kSingleShift3;
    } else {
      *out++ = b;
    }
  }
  return static_cast<std::size_t>(out - start);
}

std::size_t EUCToShiftJISConvertor::Finish(char* destination) {
  auto* out = reinterpret_cast<unsigned char*>(destination);
  std::size_t written = 0;
  switch (pending_) {
    case Pending::kLead:
      out[written++] = first_byte_;
      break;
    case Pending::kSingleShift2:
      out[written++] = kSingleShift2;
      break;
    case Pending::kSingleShift3:
      out[written++] = kSingleShift3;
      break;
    case Pending::kSingleShift3Lead:
      out[written++] = kGeta[0];
      out[written++] = kGeta[1];
      break;
    case Pending::kNone:
      break;
  }
  // Nothing stays held, so a second Finish writes nothing.
  pending_ = Pending::kNone;
  return written;
}

}  // namespace pellam::framework
