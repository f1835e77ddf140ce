// The Japanese encodings the suite tells apart, as code types, and the
// table-driven detector that decides one from the first bytes of a stream.
// Threading: a detector belongs to one stream and one thread; its tables are
// constant. Not guaranteed: a decision on short text (a few high bytes can
// read as EUC-JP and Shift-JIS alike; the detector then stays undecided).
#pragma once

#include <cstdint>

namespace pellam::framework {

enum class JapaneseCodeType : std::int32_t {
  kUndecided = 0,
  kPlain = 1,       // 7-bit text without escapes (a scan's result)
  kJisKanjiIn = 2,  // JIS with ESC K
  kEucJp = 3,
  kShiftJis = 4,
  kJis0208 = 5,    // JIS with ESC $ B
  kIso2022Jp = 6,  // JIS with ESC $ @, and ISO-2022-JP in general
};

// True for the types whose bytes must be converted to Shift-JIS.
bool NeedsConversion(JapaneseCodeType type);

class JapaneseCodeTypeDetector {
 public:
  // Feeds one byte; nothing once the type is decided.
  void Feed(unsigned char byte);
  bool done() const { return done_; }
  JapaneseCodeType code_type() const { return code_type_; }
  // Decides the type from outside (the caller knows the code page).
  void set_code_type(JapaneseCodeType type) { code_type_ = type; }

 private:
  std::uint8_t state_ = 0;
  bool done_ = false;
  JapaneseCodeType code_type_ = JapaneseCodeType::kUndecided;
};

}  // namespace pellam::framework
