#include "engine/chain/sentence_grabber.h"

#include <algorithm>
#include <utility>

#include "engine/chain/eof_exception.h"
#include "engine/chain/sentence_end_in_string.h"
#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

bool HasNonWhite(std::u16string_view text) {
  // Printable ASCII is answered without a call: every character of a run is
  // asked.
  return std::any_of(text.begin(), text.end(),
                     [](char16_t c) { return (c > u' ' && c < 0x7F) || !IsSpace(c); });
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
  std::size_t length = 0;
  if (window.find(u'\0') == std::u16string_view::npos) {
    length = CutPlainSentence(window);
  } else {
    // A NUL in the text is a character like any other, not the end of it.
    window_.assign(window);
    std::replace(window_.begin(), window_.end(), u'\0', u'\uFFFD');
    length = CutPlainSentence(window_);
  }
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
  // The tokens the last cut put back are reused with their texts while they
  // still lead `pending`, so each token's text is read once per paragraph
  // rather than once per sentence. They are taken out first, so a cut that
  // throws leaves none behind.
  std::vector<RunToken>& carried = previous_;
  std::u16string& carried_text = previous_text_;
  carried.swap(carried_);
  carried_text.swap(carried_text_);
  carried_.clear();
  carried_text_.clear();
  const bool reuse =
      carried.size() <= pending.size() &&
      std::equal(carried.begin(), carried.end(), pending.begin(),
                 [](const RunToken& run_token, Token token) { return run_token.token == token; });
  if (!reuse) carried.clear();

  // These buffers, like the two above, keep their room from one cut to the
  // next.
  std::vector<RunToken>& collected = collected_;
  std::u16string& joined = joined_;  // the joined text of the collected tokens, whole
  collected.clear();
  joined.clear();
  bool seen_text = false;    // any token text that is not white
  bool joined_text = false;  // any text-type token text that is not white
  bool ended = false;        // an end token was collected
  // One loop for every token, so that its state stays in registers: the
  // tokens put back with their known texts first, then the other pending
  // ones, then fresh ones from upstream. Once the window is full and holds
  // text, nothing further can change where the sentence ends: collecting
  // stops there rather than at the end token, so a long run without one is
  // not read again for every sentence.
  std::size_t next_carried = 0;
  std::size_t offset = 0;  // of the next carried token's text in carried_text
  while (!ended && !(joined.size() >= kWindow && joined_text)) {
    Token token;
    // What the token adds to the joined text: its own text if it is of a
    // text type, nothing otherwise.
    std::u16string_view text;
    bool non_white;
    if (next_carried < carried.size()) {
      const RunToken& run_token = carried[next_carried++];
      pending.pop_front();
      token = run_token.token;
      text = std::u16string_view(carried_text).substr(offset, run_token.length);
      non_white = run_token.non_white;
      offset += run_token.length;
    } else {
      if (pending.empty()) {
        token = upstream.Produce();
      } else {
        token = pending.front();
        pending.pop_front();
      }
      text = store.Text(token);
      non_white = HasNonWhite(text);
      if (!IsTextTokenType(TypeOf(token))) text = {};
    }
    const TokenType type = TypeOf(token);
    if (type == token_type::kEndOfSentence && !seen_text) continue;
    collected.push_back({token, text.size(), non_white});
    // Most tokens are one character: pushed, it costs no call.
    if (text.size() == 1) {
      joined.push_back(text.front());
    } else {
      joined.append(text);
    }
    // A no-translate region is content without text of its own: the end
    // after it closes it into a sentence rather than being dropped.
    seen_text = seen_text || non_white || type == token_type::kNoTranslate;
    joined_text = joined_text || (non_white && !text.empty());
    ended = type == token_type::kEndOfSentence || type == token_type::kEOF;
  }

  std::size_t taken = collected.size();
  std::size_t covered = 0;
  if (joined_text) {
    window_.assign(joined, 0, kWindow);
    // A NUL in the text is a character like any other, not the end of it.
    std::replace(window_.begin(), window_.end(), u'\0', u'\uFFFD');
    std::size_t sentence = CutPlainSentence(window_);
    taken = 0;
    while (covered < sentence) covered += collected[taken++].length;
  }
  std::vector<Token> sentence;
  sentence.reserve(taken);
  for (std::size_t i = 0; i < taken; ++i) sentence.push_back(collected[i].token);
  for (std::size_t i = collected.size(); i > taken; --i) pending.push_front(collected[i - 1].token);
  carried_.assign(collected.begin() + static_cast<std::ptrdiff_t>(taken), collected.end());
  if (taken < collected.size()) carried_text_.assign(joined, covered);
  return sentence;
}

}  // namespace pellam::chain
