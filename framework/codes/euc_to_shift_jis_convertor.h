// Converts EUC-JP text to Shift-JIS: JIS X 0208 pairs (A1-FE A1-FE) to their
// Shift-JIS pairs, single-shift-2 katakana (8E A1-DF) to single bytes, and
// JIS X 0212 characters (8F A1-FE A1-FE), which Shift-JIS lacks, to 〓.
// Bytes that fit none of these are copied unchanged.
// Threading: one stream, one thread.
#pragma once

#include "framework/codes/real_code_type_convertor.h"

namespace pellam::framework {

class EUCToShiftJISConvertor final : public RealCodeTypeConvertor {
 public:
  std::size_t Convert(char* destination, const char* source, std::size_t length) override;
  std::size_t Finish(char* destination) override;

 private:
  enum class Pending : unsigned char {
    kNone,
    kLead,
    kSingleShift2,
    kSingleShift3,
    kSingleShift3Lead
  };

  Pending pending_ = Pending::kNone;
  unsigned char first_byte_ = 0;  // the lead byte held in kLead
};

}  // namespace pellam::framework
