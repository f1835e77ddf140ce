// The scanning rules behind SentenceEndFromStringLexer, inline so that the
// sentence rule's decision loop runs them without a call per token. See
// sentence_end_from_string_lexer.h for the rule table and how longest match
// and rule priority are kept. Only that header includes this one.
// Stateless; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/chain/token.h"

namespace pellam::chain {

namespace sentence_scanner {

namespace tt = token_type;

// Character classes of the scanner, one bit each; every code unit maps to
// its set of classes through one table.
enum : std::uint16_t {
  kStop = 1 << 0,          // U+3002, U+FF1F, U+FF01
  kCloseBracket = 1 << 1,  // U+300D, U+FF09, U+FF5D, U+FF3D
  kGeometric = 1 << 2,     // U+25A0..U+25FF
  kOtherScript = 1 << 3,   // one token per character
  kDashChar = 1 << 4,      // "-", U+0096, U+0097, U+2010..U+2015
  kBulletChar = 1 << 5,    // U+0095, U+00B7, U+2022, U+2023
  kRuleChar = 1 << 6,      // "#", "=", "_" of separator lines
  kBlank = 1 << 7,         // tab, U+0020, U+3000
  kWordChar = 1 << 8,      // Latin letters and digits, combining marks, ligatures, "_"
  kWordAlnum = 1 << 9,     // kWordChar without "_": may stand around a word's "."
  kDigit = 1 << 10,        // ASCII digits
  kAsciiLetter = 1 << 11,
  kUrlChar = 1 << 12,        // what a URL holds after its scheme
  kPathChar = 1 << 13,       // what a path holds after its drive
  kMailLocalChar = 1 << 14,  // what an e-mail address holds before "@"
  kNameJoin = 1 << 15,       // "@.-+%:": where an internet name can go on past a word
};

using ClassTable = std::array<std::uint16_t, 0x10000>;

constexpr void MarkClass(ClassTable& table, char32_t first, char32_t last, std::uint16_t bits) {
  for (char32_t c = first; c <= last; ++c) table[c] |= bits;
}
constexpr void MarkClass(ClassTable& table, std::u16string_view chars, std::uint16_t bits) {
  for (char16_t c : chars) table[c] |= bits;
}

constexpr ClassTable BuildClassTable() {
  ClassTable table{};
  MarkClass(table, u"\u3002\uFF1F\uFF01", kStop);
  MarkClass(table, u"\u300D\uFF09\uFF5D\uFF3D", kCloseBracket);
  MarkClass(table, 0x25A0, 0x25FF, kGeometric);
  constexpr std::pair<char32_t, char32_t> kOtherScripts[] = {
      {0x0370, 0x03FF},  // Greek
      {0x0400, 0x052F},  // Cyrillic
      {0x0530, 0x058F},  // Armenian
      {0x0590, 0x05FF},  // Hebrew
      {0x0600, 0x06FF},  // Arabic
      {0x0750, 0x077F},  // Arabic supplement
      {0x0900, 0x0DFF},  // Indic scripts
      {0x0E00, 0x0EFF},  // Thai, Lao
      {0x0F00, 0x0FFF},  // Tibetan
      {0x10A0, 0x10FF},  // Georgian
      {0x1100, 0x11FF},  // Hangul jamo
      {0x2E80, 0x2FFF},  // CJK radicals
      {0x3001, 0x303F},  // CJK symbols (U+3000 is a space)
      {0x3040, 0x33FF},  // kana, Bopomofo, Hangul jamo, enclosed and compatibility CJK
      {0x3400, 0x4DBF},  // CJK extension A
      {0x4E00, 0x9FFF},  // CJK ideographs
      {0xAC00, 0xD7AF},  // Hangul syllables
      {0xD800, 0xDFFF},  // surrogates
      {0xE000, 0xF8FF},  // private use
      {0xF900, 0xFAFF},  // CJK compatibility ideographs
      {0xFE30, 0xFE4F},  // CJK compatibility forms
      {0xFF00, 0xFFEF},  // halfwidth and fullwidth forms
  };
  for (auto [first, last] : kOtherScripts) MarkClass(table, first, last, kOtherScript);
  MarkClass(table, u"-\u0096\u0097", kDashChar);
  MarkClass(table, 0x2010, 0x2015, kDashChar);
  MarkClass(table, u"\u0095\u00B7\u2022\u2023", kBulletChar);
  MarkClass(table, u"#=_", kRuleChar);
  MarkClass(table, u"\t \u3000", kBlank);
  MarkClass(table, u'0', u'9', kDigit | kWordAlnum | kUrlChar | kPathChar);
  MarkClass(table, u'A', u'Z', kAsciiLetter | kWordAlnum | kUrlChar | kPathChar);
  MarkClass(table, u'a', u'z', kAsciiLetter | kWordAlnum | kUrlChar | kPathChar);
  MarkClass(table, 0x00C0, 0x024F, kWordAlnum | kPathChar);
  MarkClass(table, 0x0300, 0x036F, kWordAlnum | kPathChar);
  MarkClass(table, 0x1E00, 0x1EFF, kWordAlnum | kPathChar);
  MarkClass(table, 0xFB00, 0xFB4F, kWordAlnum | kPathChar);
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (table[c] & kWordAlnum) table[c] |= kWordChar | kMailLocalChar;
  }
  MarkClass(table, u"_", kWordChar | kMailLocalChar | kUrlChar | kPathChar);
  MarkClass(table, u"-.~:/?#@&=+%", kUrlChar);
  MarkClass(table, u"\\.-$~/", kPathChar);
  MarkClass(table, u".-+%", kMailLocalChar);
  MarkClass(table, u"@.-+%:", kNameJoin);
  return table;
}

inline constexpr ClassTable kClasses = BuildClassTable();

// Scans one string; each rule returns the length of its longest match at p
// (p < size), 0 when it does not match.
class Rules {
 public:
  explicit Rules(std::u16string_view s) : s_(s) {}

  // The code unit at i, or 0 past the end (0 belongs to no class).
  char16_t At(std::size_t i) const { return i < s_.size() ? s_[i] : u'\0'; }
  bool Is(std::size_t i, std::uint16_t bits) const { return (kClasses[At(i)] & bits) != 0; }
  bool IsSpaceUnit(std::size_t i) const { return At(i) == u' ' || At(i) == u'\u3000'; }

  std::size_t Span(std::size_t i, std::uint16_t bits) const {
    std::size_t q = i;
    while (q < s_.size() && (kClasses[s_[q]] & bits)) ++q;
    return q - i;
  }

  // 1: stop, then optionally a closing bracket, then (only after the
  // bracket) optionally a space.
  std::size_t SentenceStop(std::size_t p) const {
    if (!Is(p, kStop)) return 0;
    if (!Is(p + 1, kCloseBracket)) return 1;
    return IsSpaceUnit(p + 2) ? 3 : 2;
  }
  // 2 and 3: a closing bracket followed by a space, or by LF and a space.
  std::size_t BracketSpace(std::size_t p) const {
    return Is(p, kCloseBracket) && IsSpaceUnit(p + 1) ? 2 : 0;
  }
  std::size_t BracketLineSpace(std::size_t p) const {
    return Is(p, kCloseBracket) && At(p + 1) == u'\n' && IsSpaceUnit(p + 2) ? 3 : 0;
  }
  // 13: one or two dashes.
  std::size_t Dashes(std::size_t p) const {
    if (!Is(p, kDashChar)) return 0;
    return Is(p + 1, kDashChar) ? 2 : 1;
  }
  // 16: a separator line and the spaces after it.
  std::size_t SeparatorLine(std::size_t p) const {
    std::size_t q = p;
    char16_t c = At(p);
    if (Is(p, kRuleChar) && At(p + 1) == c) {
      q = p + 2 + Span(p + 2, kRuleChar);
    } else if (Is(p, kDashChar)) {
      std::size_t run = Span(p, kDashChar);
      if (run < 3) return 0;
      q = p + run;
    } else if (c == u'*') {
      while (At(q) == u'*') ++q;
      if (q - p < 3) return 0;
    } else {
      return 0;
    }
    while (At(q) == u' ') ++q;
    return q - p;
  }
  // 17: "*" or "**".
  std::size_t Asterisks(std::size_t p) const {
    if (At(p) != u'*') return 0;
    return At(p + 1) == u'*' ? 2 : 1;
  }
  // 19: one line break; CR LF is one.
  std::size_t LineBreak(std::size_t p) const {
    switch (At(p)) {
      case u'\r':
        return At(p + 1) == u'\n' ? 2 : 1;
      case u'\n':
      case u'\f':
        return 1;
      default:
        return 0;
    }
  }
  // 21 and 22: a marker, its letters in either case.
  std::size_t Marker(std::size_t p, std::u16string_view marker) const {
    if (s_.size() - p < marker.size()) return 0;
    for (std::size_t i = 0; i < marker.size(); ++i) {
      char16_t c = s_[p + i];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      if (c != marker[i]) return 0;
    }
    return marker.size();
  }

  // 23, Latin word: word characters, with single periods between two
  // letters or digits.
  std::size_t LatinWord(std::size_t p) const {
    if (!Is(p, kWordChar)) return 0;
    std::size_t q = p + 1;
    for (;;) {
      q += Span(q, kWordChar);
      if (At(q) == u'.' && Is(q - 1, kWordAlnum) && Is(q + 1, kWordAlnum)) {
        q += 1;
      } else {
        return q - p;
      }
    }
  }
  // 23, number: digit groups joined by "," or ".", or "." and digits.
  std::size_t Number(std::size_t p) const {
    std::size_t q = p;
    if (At(p) == u'.') {
      if (!Is(p + 1, kDigit)) return 0;
      return 1 + Span(p + 1, kDigit);
    }
    if (!Is(p, kDigit)) return 0;
    q += Span(q, kDigit);
    while ((At(q) == u',' || At(q) == u'.') && Is(q + 1, kDigit)) q += 1 + Span(q + 1, kDigit);
    return q - p;
  }
  // 23, digit groups joined by "-" (a phone number) or with any "/" (a
  // number sequence).
  std::size_t DigitSequence(std::size_t p, TokenType& type) const {
    if (!Is(p, kDigit)) return 0;
    std::size_t q = p + Span(p, kDigit);
    bool slash = false;
    std::size_t groups = 1;
    while ((At(q) == u'-' || At(q) == u'/') && Is(q + 1, kDigit)) {
      slash |= At(q) == u'/';
      q += 1 + Span(q + 1, kDigit);
      ++groups;
    }
    if (groups < 2) return 0;
    type = slash ? tt::kNumberSequence : tt::kPhoneNumber;
    return q - p;
  }
  // 23, internet name: e-mail address, URL ("scheme:/...") or path ("X:\...").
  std::size_t InternetName(std::size_t p) const {
    std::size_t letters = Span(p, kAsciiLetter);
    if (letters > 0 && At(p + letters) == u':') {
      std::size_t q = p + letters + 1;
      if (At(q) == u'/') return TrimEnd(p, q + Span(q, kUrlChar), u".,:;?!");
      if (letters == 1 && At(q) == u'\\') return TrimEnd(p, q + Span(q, kPathChar), u".");
    }
    return MailAddress(p);
  }

 private:
  // Length from p to q after dropping trailing units of `drop`: a sentence's
  // punctuation after a URL or path is not part of it.
  std::size_t TrimEnd(std::size_t p, std::size_t q, std::u16string_view drop) const {
    while (q > p && drop.find(s_[q - 1]) != std::u16string_view::npos) --q;
    return q - p;
  }
  std::size_t MailAddress(std::size_t p) const {
    // Local parts are short; the cap keeps a long run of word characters
    // from being scanned again at every token.
    constexpr std::size_t kMaxLocal = 64;
    if (!Is(p, kWordChar)) return 0;
    std::size_t local = 0;
    while (local < kMaxLocal && Is(p + local, kMailLocalChar)) ++local;
    std::size_t q = p + local;
    if (At(q) != u'@' || !Is(q + 1, kWordAlnum)) return 0;
    ++q;
    for (;;) {
      while (Is(q, kWordChar) || At(q) == u'-') ++q;
      if (At(q) == u'.' && Is(q + 1, kWordAlnum)) {
        ++q;
      } else {
        return q - p;
      }
    }
  }

  std::u16string_view s_;
};

struct Match {
  TokenType type;
  std::size_t length;
};

// Rule 23: the longest of its parts; equal lengths go to number, digit
// sequence, internet name and word, in that order.
inline Match WordLike(const Rules& rules, std::size_t p) {
  Match best{tt::kWord, 0};
  auto offer = [&best](std::size_t length, TokenType type) {
    if (length > best.length) best = {type, length};
  };
  if (rules.Is(p, kDigit) || rules.At(p) == u'.') {
    offer(rules.Number(p), tt::kNumber);
    TokenType sequence_type = tt::kNumberSequence;
    std::size_t sequence = rules.DigitSequence(p, sequence_type);
    offer(sequence, sequence_type);
  }
  std::size_t word = rules.LatinWord(p);
  if (rules.Is(p + word, kNameJoin)) {
    offer(rules.InternetName(p), tt::kInternetName);
  }
  offer(word, tt::kWord);
  return best;
}

inline Match Scan(const Rules& rules, std::size_t p) {
  const char16_t c = rules.At(p);
  const std::uint16_t cls = kClasses[c];
  // Characters that only one rule can take further than one unit.
  if ((cls & kOtherScript) && !(cls & (kStop | kCloseBracket))) return {tt::kWord, 1};
  if (c == u' ' && !rules.Is(p + 1, kBlank)) return {tt::kSpace, 1};
  if (cls & kBlank) {
    std::size_t run = rules.Span(p, kBlank);
    bool tab = false;
    for (std::size_t i = p; i < p + run; ++i) tab |= rules.At(i) == u'\t';
    return {tab || run >= 3 ? tt::kTab : tt::kSpace, run};
  }
  if ((cls & kWordChar) && c != u'_') {
    // A word that neither starts with a digit nor stops at a character that
    // could join it to more is a plain word: the common case.
    if (!(cls & kDigit)) {
      std::size_t word = 1 + rules.Span(p + 1, kWordChar);
      if (!rules.Is(p + word, kNameJoin)) return {tt::kWord, word};
    }
    return WordLike(rules, p);
  }

  // Punctuation that no rule takes beyond the single-character rules, except
  // where said.
  switch (c) {
    case u'.':  // rule 23 makes ".5" a number
      return rules.Is(p + 1, kDigit) ? WordLike(rules, p) : Match{tt::kPeriod, 1};
    case u'?':
      return {tt::kQuestionMark, 1};
    case u'!':
      return {tt::kExclamationMark, 1};
    case u':':
      return {tt::kColon, 1};
    case u';':
      return {tt::kSemicolon, 1};
    case u'(':
      return {tt::kOpenParen, 1};
    case u')':
      return {tt::kCloseParen, 1};
    case u'[':
      return {tt::kOpenBracket, 1};
    case u']':
      return {tt::kCloseBracket, 1};
    case u'{':
      return {tt::kOpenBrace, 1};
    case u'}':
      return {tt::kCloseBrace, 1};
    case u'\'':
    case u'`':  // doubled, rule 9 beats rule 11
      return rules.At(p + 1) == c ? Match{tt::kOpenQuote, 2} : Match{tt::kSingleOpenQuote, 1};
    case u'"':
    case u'\u201C':
      return {tt::kOpenQuote, 1};
    case u'\u201D':
      return {tt::kCloseQuote, 1};
    case u'\u02BC':
    case u'\u2018':
      return {tt::kSingleOpenQuote, 1};
    case u'\u2019':
      return {tt::kSingleCloseQuote, 1};
    case u'+':  // rule 24 takes "++"
      return rules.At(p + 1) == u'+' ? Match{tt::kWord, 2} : Match{tt::kPlus, 1};
    case u'\u0001':
      return {tt::kTokenBreak, 1};
    case u',':
      return {tt::kWord, 1};
    default:
      break;
  }

  Match best{tt::kWord, 0};
  // Rules are offered in priority order; only a strictly longer match
  // replaces an earlier one.
  auto offer = [&best](std::size_t length, TokenType type) {
    if (length > best.length) best = {type, length};
  };
  offer(rules.SentenceStop(p), tt::kEndOfSentence);
  offer(rules.BracketSpace(p), tt::kEndOfSentence);
  offer(rules.BracketLineSpace(p), tt::kEndOfSentence);
  offer(cls & kGeometric ? 1 : 0, tt::kEndOfSentence);
  offer(cls & kOtherScript ? 1 : 0, tt::kWord);
  offer(rules.Dashes(p), tt::kDash);
  offer(cls & kBulletChar ? 1 : 0, tt::kDash);
  offer(rules.SeparatorLine(p), tt::kSeparator);
  offer(rules.Asterisks(p), tt::kBullet);
  offer(rules.LineBreak(p), tt::kNewline);
  if (c == u'%') {
    offer(rules.Marker(p, u"%END%"), tt::kEndOfSentence);
    offer(rules.Marker(p, u"%CONT%"), tt::kContinueSentence);
  }
  if (c == u'_') {
    Match word = WordLike(rules, p);
    offer(word.length, word.type);
  }
  offer(1, tt::kWord);
  return best;
}

// From the token start p, the start of the first token that is not plain:
// a word of letters alone, one character of another script (not a stop or
// closing bracket) or a run of U+0020. Plain tokens never decide a sentence
// end, so callers may pass over them unseen. A letter run that meets
// anything else is left to the full rules, since "." or "@" may carry it on.
// What SkipPlainTokens makes of each code unit: a letter of a plain word, a
// plain token of its own (after which a new token starts), or anything else.
enum PlainKind : std::uint8_t { kNotPlain, kPlainLetter, kPlainToken };

constexpr std::array<std::uint8_t, 0x10000> BuildPlainKinds() {
  std::array<std::uint8_t, 0x10000> kinds{};
  for (char32_t c = 0; c < 0x10000; ++c) {
    std::uint16_t cls = kClasses[c];
    if (c == u' ' || (cls & (kOtherScript | kStop | kCloseBracket)) == kOtherScript) {
      kinds[c] = kPlainToken;
    } else if ((cls & (kWordChar | kDigit | kRuleChar)) == kWordChar) {
      kinds[c] = kPlainLetter;
    }
  }
  return kinds;
}

inline constexpr std::array<std::uint8_t, 0x10000> kPlainKinds = BuildPlainKinds();

inline std::size_t SkipPlainTokens(std::u16string_view s, std::size_t p) {
  std::size_t run_start = p;
  for (std::size_t q = p; q < s.size(); ++q) {
    std::uint8_t kind = kPlainKinds[s[q]];
    if (kind == kNotPlain) {
      // Spaces before a tab or U+3000 belong to one blank run with it.
      if (kClasses[s[q]] & kBlank) {
        while (run_start > p && s[run_start - 1] == u' ') --run_start;
      }
      return run_start;
    }
    run_start = kind == kPlainToken ? q + 1 : run_start;
  }
  return s.size();
}

}  // namespace sentence_scanner

}  // namespace pellam::chain
