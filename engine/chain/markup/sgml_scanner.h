// The lexical half of the SGML tokenizer: cuts UTF-16 text into tags, end
// tags, comment openers and closers, references and single characters, with
// longest match and rule priority, and keeps the content of atomic elements
// (TREATASEMPTY, such as SCRIPT) from being read as markup.
//
// Text is pulled through a reader callback, at most 8192 code units per call.
// A single match attempt looks at most 65535 code units ahead: a "<" whose
// tag is not closed within that window is scanned as an ordinary character,
// so no text is ever dropped. Given tags, a "<" whose would-be start tag
// holds another "<" and is no markup they can parse is an ordinary character
// too, so that the tags after it are still read as tags.
//
// One scanner belongs to one tokenizer on one thread. Not guaranteed: a
// match attempt that is cut by the window is decided as if the text ended
// there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

class SGMLScanner {
 public:
  // Codes returned by Scan besides the token types 23, 69, 70 and 71.
  static constexpr int kEndOfInput = 0;
  static constexpr int kCommentOpener = 72;
  static constexpr int kCommentCloser = 73;
  static constexpr std::size_t kWindow = 65535;
  static constexpr std::size_t kReadSize = 8192;

  // Writes up to `max` code units to `buffer`; returns the count, 0 at the end.
  using Reader = std::function<std::size_t(char16_t* buffer, std::size_t max)>;

  // `tags` (borrowed, may be null) tells which elements are atomic.
  SGMLScanner(Reader reader, const MarkupTags* tags);
  SGMLScanner(const SGMLScanner&) = delete;
  SGMLScanner& operator=(const SGMLScanner&) = delete;

  // The next match: its code and text. At the end returns kEndOfInput with an
  // empty text, again on every later call.
  int Scan(std::u16string& text);
  // When the next match is one character of text that no rule could make
  // more of (outside comments and atomic content; no "<", "&" or line feed),
  // takes it as Scan would and returns true; otherwise takes nothing and
  // returns false. Spares the plain text, nearly every match, a string.
  bool ScanTextCharacter(char16_t& c) {
    if (condition_ != Condition::kNormal || !At(0, c) || c == u'<' || c == u'&' || c == u'\n')
      return false;
    entered_atomic_ = false;
    if (!attempts_.empty()) ForgetPassedAttempts();
    ++position_;
    return true;
  }
  // Whether the last match was a start tag that began atomic content.
  bool entered_atomic() const { return entered_atomic_; }

 private:
  enum class Condition { kNormal, kComment, kAtomic };

  // The code unit `offset` places after the scan position; false past the
  // text's end or the look-ahead window. Inline: every character is read
  // through it.
  bool At(std::size_t offset, char16_t& c) {
    if (offset >= kWindow) return false;
    // A refill may move the text to the buffer's start: index afresh.
    while (position_ + offset >= size_) {
      if (!Refill()) return false;
    }
    c = buffer_[position_ + offset];
    return true;
  }
  bool Refill();
  // `length` units of text from the scan position.
  std::u16string_view Match(std::size_t length) const {
    return {buffer_.get() + position_, length};
  }
  // Lengths of the matches at the scan position; 0 when none.
  std::size_t MatchStartTag();
  std::size_t MatchEndTag(bool leading_line_feed);
  // Longest run of markup units from `offset` that ends in ">"; the length
  // from the scan position, 0 when none.
  std::size_t MatchUnitsToClose(std::size_t offset);
  // The absolute position of the code unit `offset` after the scan position.
  std::uint64_t Absolute(std::size_t offset) const { return dropped_ + position_ + offset; }
  std::size_t MatchEmptyComment();
  // Rules for "&": the length of the token and whether one was found.
  std::size_t MatchReference();
  int ScanNormal(std::size_t& length);
  void ForgetPassedAttempts();
  int ScanAtomic(std::size_t& length);
  void EnterAtomicIfNeeded(std::u16string_view start_tag);

  Reader reader_;
  const MarkupTags* tags_;
  // Room for a whole look-ahead window and two reads; text before the scan
  // position is dropped when a read would not fit.
  static constexpr std::size_t kCapacity = kWindow + 2 * kReadSize;
  std::unique_ptr<char16_t[]> buffer_;
  std::size_t size_ = 0;
  std::size_t position_ = 0;
  std::uint64_t dropped_ = 0;  // units dropped from the buffer's front
  // Long match attempts: the automaton's future from a position depends only
  // on its state set there, so an attempt that reaches a (position, states)
  // pair an earlier attempt passed goes on from where that one stopped.
  // Without this a run of "<" that all fail far ahead would be read again
  // from each of them. Keys are position * 256 + states, kept at every 16th
  // position; values index `attempts_`.
  struct Attempt {
    std::int64_t longest = -1;  // absolute end of the longest match, -1 none
    std::uint64_t stop = 0;     // absolute position where reading stopped
    std::uint8_t states = 0;    // states there: 0 when no match can go on
  };
  std::unordered_map<std::uint64_t, std::uint32_t> attempts_seen_;
  std::vector<Attempt> attempts_;
  std::uint64_t attempts_reach_ = 0;  // past every stop
  bool input_ended_ = false;
  Condition condition_ = Condition::kNormal;
  std::u16string atomic_element_;
  unsigned atomic_depth_ = 0;
  bool entered_atomic_ = false;
};

}  // namespace pellam::chain
