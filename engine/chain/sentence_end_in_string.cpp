#include "engine/chain/sentence_end_in_string.h"

#include <algorithm>
#include <array>

#include "engine/chain/sentence_end_from_string_lexer.h"
#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

namespace tt = token_type;

// Abbreviations (without their period) after which a period does not end a
// sentence when a digit follows.
constexpr std::array<std::u16string_view, 43> kNumberAbbreviations = {
    u"no",    u"nos",  u"fig",  u"figs", u"a.d", u"b.c", u"Op",   u"Dist", u"Rte", u"Vol", u"Sec",
    u"eq",    u"eqn",  u"eqns", u"Jan",  u"Feb", u"Mar", u"Apr",  u"Jun",  u"Jul", u"Aug", u"Sep",
    u"Sept",  u"Oct",  u"Nov",  u"Dec",  u"Mon", u"M",   u"Tues", u"Tue",  u"Tu",  u"Wed", u"W",
    u"Thurs", u"Thur", u"Thu",  u"Th",   u"Fri", u"F",   u"Sat",  u"Sa",   u"Sun", u"Su"};

// Company abbreviations, and the title words after which they do not end a
// sentence.
constexpr std::array<std::u16string_view, 6> kCompanyAbbreviations = {u"Co",  u"Cos", u"Inc",
                                                                      u"Pty", u"Ltd", u"Corp"};
constexpr std::array<std::u16string_view, 5> kTitleWords = {u"International", u"Vice", u"Chairman",
                                                            u"Chief", u"President"};

// Words that may follow "a.m." or "p.m." inside a sentence.
constexpr std::array<std::u16string_view, 20> kTimeFollowers = {
    u"Sunday",  u"Monday",    u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday",
    u"January", u"February",  u"March",   u"April",     u"May",      u"June",   u"July",
    u"August",  u"September", u"October", u"November",  u"December", u"GMT"};

bool IsOpeningQuote(char16_t c) {
  return c == u'"' || c == u'\'' || c == u'(' || c == u'[' || c == u'{' || c == u'\u2018' ||
         c == u'\u201C';
}
bool IsClosingQuote(char16_t c) {
  return c == u'"' || c == u')' || c == u']' || c == u'}' || c == u'\u2019' || c == u'\u201D';
}
bool IsLineBreak(char16_t c) {
  return c == u'\r' || c == u'\n';
}

// The platform's classes of the ASCII range, looked up once: most tests
// land there.
struct AsciiClasses {
  std::array<bool, 128> space, lower, punct, digit;
};
const AsciiClasses& Ascii() {
  static const AsciiClasses ascii = [] {
    AsciiClasses classes{};
    for (char16_t c = 0; c < 128; ++c) {
      classes.space[c] = IsSpace(c);
      classes.lower[c] = IsLower(c);
      classes.punct[c] = IsPunct(c);
      classes.digit[c] = IsDigit(c);
    }
    return classes;
  }();
  return ascii;
}

// The tests the decision loop makes around a token of the string.
class Text {
 public:
  explicit Text(std::u16string_view s) : s_(s), ascii_(Ascii()), first_text_(SkipWhite(0)) {}

  std::size_t size() const { return s_.size(); }
  char16_t operator[](std::size_t i) const { return s_[i]; }

  // The end of the text before k, not counting white space.
  std::size_t EndOfTextBefore(std::size_t k) const {
    while (k > 0 && White(s_[k - 1])) --k;
    return k;
  }
  // Some character before k is not white space.
  bool TextBefore(std::size_t k) const { return first_text_ < k; }
  std::size_t SkipWhite(std::size_t k) const {
    while (k < s_.size() && White(s_[k])) ++k;
    return k;
  }
  // From k, a second line break comes before anything but white space. A
  // CR LF pair is one line break.
  bool TwoLineBreaksAt(std::size_t k) const {
    int breaks = 0;
    for (std::size_t i = k; i < s_.size() && White(s_[i]); ++i) {
      bool counts = s_[i] == u'\r' || (s_[i] == u'\n' && !(i > 0 && s_[i - 1] == u'\r'));
      if (counts && ++breaks == 2) return true;
    }
    return false;
  }
  // What follows k may start a new sentence.
  bool CanEndAt(std::size_t k) const {
    if (!TextBefore(k)) return false;
    if (TwoLineBreaksAt(k) || k == s_.size()) return true;
    std::size_t j = SkipWhite(k);
    if (j == s_.size()) return true;
    char16_t c = s_[j];
    if (IsOpeningQuote(c)) {
      std::size_t after = SkipWhite(j + 1);
      return after == s_.size() || !Lower(s_[after]);
    }
    if (Lower(c)) return false;
    return !Punct(c) || std::u16string_view(u"()[]{}*").find(c) != std::u16string_view::npos;
  }
  // The token at i directly follows a stop that itself follows text.
  bool FollowsTerminator(std::size_t i) const {
    if (i < 2) return false;
    char16_t c = s_[i - 1];
    return (c == u'.' || c == u'!' || c == u'?') && !White(s_[i - 2]);
  }
  template <std::size_t N>
  bool EndsWithAny(std::size_t i, const std::array<std::u16string_view, N>& words) const {
    std::u16string_view before = s_.substr(0, i);
    return std::any_of(words.begin(), words.end(),
                       [&](std::u16string_view w) { return before.ends_with(w); });
  }
  template <std::size_t N>
  bool StartsWithAny(std::size_t j, const std::array<std::u16string_view, N>& words) const {
    std::u16string_view from = s_.substr(j);
    return std::any_of(words.begin(), words.end(),
                       [&](std::u16string_view w) { return from.starts_with(w); });
  }

  bool PeriodEndsSentence(std::size_t i) const {
    // All tests must pass; the cheap ones go first.
    if (i == 0 || !TextBefore(i)) return false;
    if (i + 1 < s_.size() && IsClosingQuote(s_[i + 1])) return false;
    if (!CanEndAt(i + 1)) return false;
    std::size_t j = SkipWhite(i + 1);
    if (j == s_.size()) return true;
    if (Digit(s_[j]) && EndsWithAny(i, kNumberAbbreviations)) return false;
    if (ClosesTimeAbbreviation(i, j)) return false;
    return !(EndsWithAny(i, kCompanyAbbreviations) && StartsWithAny(j, kTitleWords));
  }

 private:
  // "a.m." or "p.m." ends at i and what starts at j continues the time: a
  // day, a month, "GMT", or a zone such as "EST" or "PDT".
  bool ClosesTimeAbbreviation(std::size_t i, std::size_t j) const {
    if (i < 3) return false;
    std::u16string_view abbreviation = s_.substr(i - 3, 4);
    if (abbreviation != u"a.m." && abbreviation != u"p.m.") return false;
    if (StartsWithAny(j, kTimeFollowers)) return true;
    std::u16string_view zone = s_.substr(j + 1, std::min<std::size_t>(2, s_.size() - j - 1));
    return zone == u"ST" || zone == u"DT";
  }

  bool White(char16_t c) const { return c < 128 ? ascii_.space[c] : IsSpace(c); }
  bool Lower(char16_t c) const { return c < 128 ? ascii_.lower[c] : IsLower(c); }
  bool Punct(char16_t c) const { return c < 128 ? ascii_.punct[c] : IsPunct(c); }
  bool Digit(char16_t c) const { return c < 128 ? ascii_.digit[c] : IsDigit(c); }

  std::u16string_view s_;
  const AsciiClasses& ascii_;
  std::size_t first_text_;
};

}  // namespace

std::size_t SentenceEndInString(std::u16string_view s) {
  Text text(s);
  SentenceEndFromStringLexer lexer(s);
  for (;;) {
    lexer.SkipPlainTokens();  // none of them decides anything
    auto [type, pos, n] = lexer.Next();
    switch (type) {
      case tt::kEOF: {
        std::size_t r = pos;
        while (r > 0 && IsLineBreak(s[r - 1])) --r;
        return r > 0 ? r : pos;
      }
      case tt::kEndOfSentence:
        return pos + n;
      case tt::kSeparator: {
        std::size_t e = text.EndOfTextBefore(pos);
        return e > 0 ? e : pos + n;
      }
      case tt::kNewline: {
        std::size_t e = text.EndOfTextBefore(pos);
        if (text.TextBefore(e) && (text.TwoLineBreaksAt(e) || s[pos] == u'\f')) return e;
        break;
      }
      case tt::kDash:
        if ((s[pos] == u'\u2022' || s[pos] == u'\u00B7') && text.TextBefore(pos)) {
          return text.EndOfTextBefore(pos);
        }
        break;
      case tt::kQuestionMark:
      case tt::kExclamationMark:
        if (text.CanEndAt(pos + n)) {
          std::size_t j = text.SkipWhite(pos + n);
          if (j == s.size()) return j;
          if (!IsClosingQuote(s[j])) return pos + n;
        }
        break;
      case tt::kOpenQuote:
      case tt::kCloseQuote:
      case tt::kCloseParen:
      case tt::kCloseBracket:
      case tt::kCloseBrace:
        if (text.CanEndAt(pos + n) && text.FollowsTerminator(pos)) return pos + n;
        break;
      case tt::kPeriod:
        if (text.PeriodEndsSentence(pos)) return pos + n;
        break;
      default:
        break;
    }
  }
}

}  // namespace pellam::chain
