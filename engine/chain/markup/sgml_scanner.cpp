#include "engine/chain/markup/sgml_scanner.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/chain/token.h"

namespace pellam::chain {
namespace {

// Match attempts are remembered once they run this long, at every so many
// positions.
constexpr std::size_t kRecordAfter = 64;
constexpr std::uint64_t kRecordEvery = 16;
constexpr std::size_t kMostRemembered = std::size_t{1} << 20;

// States of the markup-unit automaton, one bit each; a match attempt keeps
// the set of states it may be in.
enum : std::uint8_t {
  kBetweenUnits = 1,    // after "<" and its first character, or a whole unit
  kAfterHyphen = 2,     // "-" waits for its partner character
  kInDoubleQuotes = 4,  // "..." (no line feed)
  kInApostrophes = 8,   // '...' (no line feed)
  kInBrackets = 16,     // [...] (no nesting)
  kBracketDoubleQuotes = 32,
  kBracketApostrophes = 64,
};

bool IsNameCharacter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         c == u'.';
}

// The character right after "<" of a start tag.
bool IsFirstCharacter(char16_t c) {
  return c != u'-' && c != u'"' && c != u'[' && c != u']' && c != u'>' && c != u'/';
}

// The states after reading `c` in `states`; sets `closes` when a ">" ends a
// run of whole units.
std::uint8_t Step(std::uint8_t states, char16_t c, bool& closes) {
  std::uint8_t next = 0;
  if (states & kBetweenUnits) {
    switch (c) {
      case u'>':
        closes = true;
        break;
      case u'-':
        next |= kAfterHyphen;
        break;
      case u'"':
        next |= kInDoubleQuotes;
        break;
      case u'\'':
        next |= kBetweenUnits | kInApostrophes;
        break;  // lone or opening
      case u'[':
        next |= kInBrackets;
        break;
      case u']':
        break;
      default:
        next |= kBetweenUnits;
    }
  }
  if ((states & kAfterHyphen) && c != u'-' && c != u'"' && c != u'>' && c != u'[' && c != u']')
    next |= kBetweenUnits;
  if ((states & kInDoubleQuotes) && c != u'\n') next |= c == u'"' ? kBetweenUnits : kInDoubleQuotes;
  if ((states & kInApostrophes) && c != u'\n') next |= c == u'\'' ? kBetweenUnits : kInApostrophes;
  if (states & kInBrackets) {
    switch (c) {
      case u'"':
        next |= kBracketDoubleQuotes;
        break;
      case u'\'':
        next |= kInBrackets | kBracketApostrophes;
        break;
      case u']':
        next |= kBetweenUnits;
        break;
      case u'[':
        break;
      default:
        next |= kInBrackets;
    }
  }
  if ((states & kBracketDoubleQuotes) && c != u'\n')
    next |= c == u'"' ? kInBrackets : kBracketDoubleQuotes;
  if ((states & kBracketApostrophes) && c != u'\n')
    next |= c == u'\'' ? kInBrackets : kBracketApostrophes;
  return next;
}

}  // namespace

SGMLScanner::SGMLScanner(Reader reader, const MarkupTags* tags)
    : reader_(std::move(reader)),
      tags_(tags),
      buffer_(std::make_unique_for_overwrite<char16_t[]>(kCapacity)) {}

bool SGMLScanner::Refill() {
  if (input_ended_) return false;
  if (size_ + kReadSize > kCapacity) {
    std::copy(buffer_.get() + position_, buffer_.get() + size_, buffer_.get());
    size_ -= position_;
    dropped_ += position_;
    position_ = 0;
  }
  const std::size_t count = reader_(buffer_.get() + size_, kReadSize);
  size_ += count;
  if (count == 0) input_ended_ = true;
  return count > 0;
}

std::size_t SGMLScanner::MatchUnitsToClose(std::size_t offset) {
  std::uint8_t states = kBetweenUnits;
  std::size_t longest = 0;
  const auto attempt = static_cast<std::uint32_t>(attempts_.size());
  bool recorded = false;
  char16_t c;
  std::size_t i = offset;
  while (states != 0 && At(i, c)) {
    if (i - offset >= kRecordAfter && Absolute(i) % kRecordEvery == 0) {
      if (!recorded) {
        attempts_.emplace_back();
        recorded = true;
      }
      const auto [seen, added] = attempts_seen_.try_emplace(Absolute(i) << 8 | states, attempt);
      if (!added) {
        // Go on from where the earlier attempt stopped, as it would have.
        const Attempt earlier = attempts_[seen->second];
        if (earlier.longest > static_cast<std::int64_t>(Absolute(i)))
          longest =
              static_cast<std::size_t>(earlier.longest - static_cast<std::int64_t>(Absolute(0)));
        i = static_cast<std::size_t>(earlier.stop - Absolute(0));
        states = earlier.states;
        // This attempt will stop at least as far on: the next one jumps here.
        seen->second = attempt;
        continue;
      }
    }
    bool closes = false;
    states = Step(states, c, closes);
    if (closes) longest = i + 1;
    ++i;
  }
  if (recorded) {
    attempts_[attempt] = {longest > 0 ? static_cast<std::int64_t>(Absolute(longest)) : -1,
                          Absolute(i), states};
    attempts_reach_ = std::max(attempts_reach_, Absolute(i) + 1);
  }
  return longest;
}

std::size_t SGMLScanner::MatchStartTag() {
  char16_t c;
  if (!At(1, c) || !IsFirstCharacter(c)) return 0;
  std::size_t length = MatchUnitsToClose(2);
  if (length > 0 && At(length, c) && c == u'\n') ++length;
  // Markup that is no tag ("a <\n b", "x < y") does not take in the tags
  // after it: its "<" is text.
  const std::u16string_view match = Match(length);
  if (length > 0 && tags_ != nullptr && match.find(u'<', 1) != std::u16string_view::npos &&
      !tags_->ParseMarkup(match, nullptr, nullptr))
    return 0;
  return length;
}

std::size_t SGMLScanner::MatchEndTag(bool leading_line_feed) {
  const std::size_t slash = leading_line_feed ? 2 : 1;
  char16_t c;
  if (!At(slash - 1, c) || c != u'<' || !At(slash, c) || c != u'/') return 0;
  return MatchUnitsToClose(slash + 1);
}

std::size_t SGMLScanner::MatchEmptyComment() {
  char16_t c;
  for (std::size_t i = 1; i < 4; ++i) {
    if (!At(i, c) || c != u"<!--"[i]) return 0;
  }
  std::size_t i = 4;
  while (At(i, c) && c == u'-') ++i;
  if (!At(i, c) || c != u'>') return 0;
  return i + 1;
}

std::size_t SGMLScanner::MatchReference() {
  char16_t c;
  std::size_t i = 1;
  if (At(i, c) && c == u'#') ++i;
  const std::size_t name_start = i;
  while (At(i, c) && (IsNameCharacter(c) || c == u'-')) ++i;
  if (i == name_start || !At(i, c)) return 0;
  if (c == u';' || c == u'\n') return i + 1;
  return c == u' ' ? i : 0;  // the space is scanned again as text
}

int SGMLScanner::ScanNormal(std::size_t& length) {
  char16_t c = 0;  // Scan has seen that there is one
  At(0, c);
  length = 1;
  int code = token_type::kWord;
  const auto take = [&](std::size_t candidate, int candidate_code) {
    if (candidate > length) {
      length = candidate;
      code = candidate_code;
    }
  };
  bool start_tag = false;
  if (c == u'<') {
    take(MatchStartTag(), token_type::kStartTag);
    const std::size_t start_tag_length = code == token_type::kStartTag ? length : 0;
    char16_t next;
    if (At(1, next) && next == u'>')
      take(At(2, next) && next == u'\n' ? 3 : 2, token_type::kStartTag);
    take(MatchEndTag(false), token_type::kEndTag);
    if (At(1, next) && next == u'!' && At(2, next) && next == u'-' && At(3, next) && next == u'-')
      take(4, kCommentOpener);
    take(MatchEmptyComment(), token_type::kStartTag);
    start_tag = start_tag_length > 0 && length == start_tag_length;
  } else if (c == u'\n') {
    take(MatchEndTag(true), token_type::kEndTag);
  } else if (c == u'&') {
    take(MatchReference(), token_type::kReference);
  } else if (c == u'-' && condition_ == Condition::kComment) {
    char16_t next;
    if (At(1, next) && next == u'-' && At(2, next) && next == u'>') take(3, kCommentCloser);
  }
  if (code == kCommentOpener) condition_ = Condition::kComment;
  if (code == kCommentCloser) condition_ = Condition::kNormal;
  // Inside a comment a tag is only text of the comment: it starts nothing.
  if (start_tag && condition_ == Condition::kNormal) EnterAtomicIfNeeded(Match(length));
  return code;
}

int SGMLScanner::ScanAtomic(std::size_t& length) {
  char16_t c = 0;  // Scan has seen that there is one
  At(0, c);
  length = 1;
  if (c == u'<') {
    // A nested start tag of the same element needs one more end tag.
    if (const std::size_t start = MatchStartTag();
        start > 0 && tags_->IsSameElement(Match(start), atomic_element_)) {
      ++atomic_depth_;
    }
    if (const std::size_t end = MatchEndTag(false);
        end > 0 && tags_->IsMatchingEndTag(atomic_element_, Match(end)) && --atomic_depth_ == 0) {
      length = end;
    }
  } else if (c == u'\n' && atomic_depth_ == 1) {
    // Only the last end tag may take the line feed before it; deeper ones are
    // counted once, at their "<".
    if (const std::size_t end = MatchEndTag(true);
        end > 0 && tags_->IsMatchingEndTag(atomic_element_, Match(end))) {
      atomic_depth_ = 0;
      length = end;
    }
  }
  if (atomic_depth_ > 0) return token_type::kWord;
  atomic_element_.clear();
  condition_ = Condition::kNormal;
  return token_type::kEndTag;
}

void SGMLScanner::EnterAtomicIfNeeded(std::u16string_view start_tag) {
  if (tags_ == nullptr) return;
  // The entry first: it rules out nearly every tag without the longer
  // question whether the markup is empty.
  const MarkupTagInfo* entry = tags_->FindTagEntry(start_tag);
  if (entry == nullptr || !entry->treat_as_empty || tags_->IsEmpty(start_tag)) return;
  atomic_element_ = start_tag;
  atomic_depth_ = 1;
  condition_ = Condition::kAtomic;
  entered_atomic_ = true;
}

void SGMLScanner::ForgetPassedAttempts() {
  // Forget the attempts once the scan has passed them all, or when they have
  // grown too many to keep (forgetting costs time, never a result).
  if (!attempts_.empty() &&
      (Absolute(0) >= attempts_reach_ || attempts_seen_.size() > kMostRemembered)) {
    attempts_seen_.clear();
    attempts_.clear();
  }
}

int SGMLScanner::Scan(std::u16string& text) {
  entered_atomic_ = false;
  ForgetPassedAttempts();
  char16_t c;
  if (!At(0, c)) {
    text.clear();
    return kEndOfInput;
  }
  std::size_t length = 0;
  const int code = condition_ == Condition::kAtomic ? ScanAtomic(length) : ScanNormal(length);
  text.assign(Match(length));
  position_ += length;
  return code;
}

}  // namespace pellam::chain
