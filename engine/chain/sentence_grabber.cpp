#include "engine/chain/sentence_grabber.h"

#include <algorithm>

#include "engine/chain/eof_exception.h"
#include "engine/chain/sentence_end_in_string.h"
#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

bool HasNonWhite(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return !IsSpace(c); });
}

}  // namespace

std::size_t SentenceGrabber::CutPlainSentence(std::u16string_view window) {
  window = window.substr(0, std::min(window.find(u'\0'), kWindow));
  if (window.empty()) throw SentenceLexer::EOFException();
  std::size_t length = SentenceEndInString(window);
  consumed_ += length;
  return length;
}

std::u16string SentenceGrabber::GrabNextSentence(SentenceLexer::InputCharStream& stream) {
  stream.Mark();
  std::u16string window;
  window.reserve(kWindow);
  stream.Take(kWindow, window);
  std::size_t length = CutPlainSentence(window);
  window.resize(length);
  stream.ResetToMark(length);
  return window;
}

std::vector<Token> SentenceGrabber::SplitTokensAtSentenceEnd(TokenQueue& pending,
                                                             Producer& upstream,
                                                             const TokenTextStore& store) {
  std::vector<Token> collected;
  bool seen_text = false;
  bool ended = false;
  auto collect = [&](Token token) {
    TokenType type = TypeOf(token);
    if (type == token_type::kEndOfSentence && !seen_text) return;
    collected.push_back(token);
    seen_text = seen_text || HasNonWhite(store.Text(token));
    ended = type == token_type::kEndOfSentence || type == token_type::kEOF;
  };
  while (!ended && !pending.empty()) {
    Token token = pending.front();
    pending.pop_front();
    collect(token);
  }
  while (!ended) collect(upstream.Produce());

  std::u16string joined;
  std::vector<std::size_t> lengths;
  lengths.reserve(collected.size());
  for (Token token : collected) {
    std::u16string_view text =
        IsTextTokenType(TypeOf(token)) ? store.Text(token) : std::u16string_view();
    joined.append(text);
    lengths.push_back(text.size());
  }

  std::size_t taken = collected.size();
  if (HasNonWhite(joined)) {
    std::size_t sentence = CutPlainSentence(joined);
    std::size_t covered = 0;
    taken = 0;
    while (covered < sentence) covered += lengths[taken++];
  }
  pending.insert(pending.begin(), collected.begin() + static_cast<std::ptrdiff_t>(taken),
                 collected.end());
  collected.resize(taken);
  return collected;
}

}  // namespace pellam::chain
