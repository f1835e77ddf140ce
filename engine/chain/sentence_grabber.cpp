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
  if (window.empty()) throw SentenceLexer::EOFException();
  std::size_t length = SentenceEndInString(window);
  consumed_ += length;
  return length;
}

std::u16string_view SentenceGrabber::NextSentence(SentenceLexer::InputCharStream& stream) {
  stream.Mark();
  std::u16string_view window = stream.Take(kWindow);
  std::size_t length = CutPlainSentence(window);
  stream.ResetToMark(length);  // gives back what was read beyond the end
  return window.substr(0, length);
}

std::u16string SentenceGrabber::GrabNextSentence(SentenceLexer::InputCharStream& stream) {
  return std::u16string(NextSentence(stream));
}

std::size_t SentenceGrabber::MeasureNextSentence(SentenceLexer::InputCharStream& stream) {
  return NextSentence(stream).size();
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
    std::u16string_view window(joined);
    std::size_t sentence =
        CutPlainSentence(window.substr(0, std::min(window.find(u'\0'), kWindow)));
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
