// Converts 7-bit JIS text (ISO-2022-JP and its relatives) to Shift-JIS.
// ESC $ @, ESC $ B, ESC $ ( Q / O and ESC K select JIS X 0208 pairs; ESC $ ( D
// selects JIS X 0212, whose characters Shift-JIS lacks (each becomes 〓);
// ESC ( I and shift-out select half-width katakana; ESC ( B / J, ESC H and
// shift-in return to single bytes. A line break also returns to single
// bytes. Unknown escape sequences are dropped.
// Threading: one stream, one thread.
#pragma once

#include "framework/codes/real_code_type_convertor.h"

namespace pellam::framework {

class SevenToShiftJISConvertor final : public RealCodeTypeConvertor {
 public:
  std::size_t Convert(char* destination, const char* source, std::size_t length) override;
  std::size_t Finish(char* destination) override;

 private:
  enum class Mode : unsigned char { kSingle, kKanji, kSupplementary, kKana };
  enum class Escape : unsigned char { kNone, kStarted, kDollar, kDollarParen, kParen };

  Mode mode_ = Mode::kSingle;
  bool shifted_out_ = false;  // shift-out: katakana until shift-in
  Escape escape_ = Escape::kNone;
  int first_byte_ = -1;  // the first byte of a pair, -1 when none
};

}  // namespace pellam::framework
