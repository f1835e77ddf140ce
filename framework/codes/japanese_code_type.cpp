/*
 * Decides a stream's Japanese encoding byte by byte with a state table built at compile time.
 * Compile expands each rule list into a row of 256 actions, one row per state. Feed looks up the
 * byte in the row of state_ and either moves to another state or stores a type and sets done_.
 * Bytes that fit several encodings decide nothing, so the type can stay kUndecided to the end.
 */
#include "framework/codes/japanese_code_type.h"

#include <array>
#include <initializer_list>

namespace pellam::framework {
namespace {

enum State : std::uint8_t {
  // Has to stay 0, the value state_ starts with.
  kStart,
  kAfterEsc,
  kAfterEscDollar,
  kAfter8E,
  kAfterKana,
  kAfterLead,
  kPending,
  kStateCount
};

// A rule's action: a state to move to, or (with kDecide set) a code type.
constexpr std::uint8_t kDecide = 0x80;

struct Rule {
  std::uint8_t low, high, action;
};

constexpr std::uint8_t Decide(int type) {
  return static_cast<std::uint8_t>(kDecide | type);
}

// One state's rules in order; the first whose range holds the byte applies.
using Transitions = std::array<std::uint8_t, 256>;

constexpr Transitions Compile(std::initializer_list<Rule> rules) {
  Transitions out{};
  for (int b = 0; b < 256; ++b) {
    for (const Rule& rule : rules) {
      if (b >= rule.low && b <= rule.high) {
        out[b] = rule.action;
        break;
      }
    }
  }
  return out;
}

// The rows follow the order of State, since state_ is the index, and the numbers given to Decide
// are JapaneseCodeType values. B0 F1 goes from kStart to kAfterKana and decides kEucJp; B0 A1 goes
// back to kStart undecided.
constexpr std::array<Transitions, kStateCount> kTable = {
    Compile({{0x1B, 0x1B, kAfterEsc},
             {0x81, 0x8D, Decide(4)},
             {0x8F, 0x9F, Decide(4)},
             {0x8E, 0x8E, kAfter8E},
             {0xA1, 0xDF, kAfterKana},
             {0xF0, 0xFE, Decide(3)},
             {0xE0, 0xEF, kAfterLead},
             {0x00, 0xFF, kStart}}),
    Compile({{0x24, 0x24, kAfterEscDollar}, {0x4B, 0x4B, Decide(2)}, {0x00, 0xFF, kStart}}),
    Compile({{0x42, 0x42, Decide(5)}, {0x40, 0x40, Decide(6)}, {0x00, 0xFF, kStart}}),
    Compile({{0x40, 0x7E, Decide(4)},
             {0x80, 0xA0, Decide(4)},
             {0xE0, 0xFC, Decide(4)},
             {0x00, 0xFF, kStart}}),
    // Only the first four rules can apply; A0 and FF lead to kPending.
    Compile({{0x00, 0x9F, Decide(4)},
             {0xF0, 0xFE, Decide(3)},
             {0xA1, 0xDF, kStart},
             {0xE0, 0xEF, kStart},
             {0x00, 0xFF, kPending}}),
    Compile({{0x40, 0x7E, Decide(4)},
             {0x80, 0xA0, Decide(4)},
             {0xFD, 0xFE, Decide(3)},
             {0x00, 0xFF, kStart}}),
    Compile({{0x00, 0x3F, kStart},
             {0x81, 0x8D, Decide(4)},
             {0x8F, 0x9F, Decide(4)},
             {0xFD, 0xFE, Decide(3)},
             {0x00, 0xFF, kPending}}),
};

}  // namespace

bool NeedsConversion(JapaneseCodeType type) {
  return type == JapaneseCodeType::kJisKanjiIn || type == JapaneseCodeType::kEucJp ||
         type == JapaneseCodeType::kJis0208 || type == JapaneseCodeType::kIso2022Jp;
}

void JapaneseCodeTypeDetector::Feed(unsigned char byte) {
  if (done_) return;
  const std::uint8_t action = kTable[state_][byte];
  if (action & kDecide) {
    // Action 0x84 without the flag is 4, kShiftJis.
    code_type_ = static_cast<JapaneseCodeType>(action & ~kDecide);
    done_ = true;
  } else {
    state_ = action;
  }
}

}  // namespace pellam::framework
