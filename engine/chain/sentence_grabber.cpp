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
  std::vector<std::size_t> lengths;  // text length each collected token adds
  // Room for a sentence of one-character tokens, so they rarely grow.
  collected.reserve(kWindow / 2);
  lengths.reserve(kWindow / 2);
  std::u16string window;  // the first kWindow units of their joined text
  window.reserve(kWindow);
  bool seen_text = false;    // any token text that is not white
  bool joined_text = false;  // any text-type token text that is not white
  bool ended = false;
  auto collect = [&](Token token) {
    TokenType type = TypeOf(token);
    if (type == token_type::kEndOfSentence && !seen_text) return;
    std::u16string_view text = store.Text(token);
    // Once text was joined, no later text changes either flag.
    bool has_text = !joined_text && HasNonWhite(text);
    if (!IsTextTokenType(type)) text = {};
    collected.push_back(token);
    lengths.push_back(text.size());
    window.append(text.substr(0, kWindow - window.size()));
    // A no-translate region is content without text of its own: the end
    // after it closes it into a sentence rather than being dropped.
    seen_text = seen_text || has_text || type == token_type::kNoTranslate;
    joined_text = joined_text || (has_text && !text.empty());
    ended = type == token_type::kEndOfSentence || type == token_type::kEOF;
  };
  // Once the window is full and holds text, nothing further can change where
  // the sentence ends: collecting stops there rather than at the end token,
  // so a long run without one is not read again for every sentence.
  auto done = [&] { return ended || (window.size() == kWindow && joined_text); };
  while (!done() && !pending.empty()) {
    Token token = pending.front();
    pending.pop_front();
    collect(token);
  }
  while (!done()) collect(upstream.Produce());

  std::size_t taken = collected.size();
  if (joined_text) {
    // A NUL in the text is a character like any other, not the end of it.
    std::replace(window.begin(), window.end(), u'\0', u'\uFFFD');
    std::size_t sentence = CutPlainSentence(window);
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
