// Cuts text into sentences with the plain-text sentence rule: from a
// character stream (one window of at most 600 characters per sentence, the
// unused rest given back to the stream) or from a run of tokens whose texts
// are joined and cut. The result is always source text, so its length is the
// number of source characters the sentence covers.
// Not thread-safe; one grabber per request or translation loop.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/chain/input_char_stream.h"
#include "engine/chain/producer.h"
#include "engine/chain/token.h"
#include "engine/chain/token_text_store.h"

namespace pellam::chain {

class SentenceGrabber {
 public:
  // The plain reading never looks further ahead than this.
  static constexpr std::size_t kWindow = 600;

  SentenceGrabber() = default;
  SentenceGrabber(const SentenceGrabber&) = delete;
  SentenceGrabber& operator=(const SentenceGrabber&) = delete;

  // The next sentence of `stream`, which is left just after it. Throws
  // SentenceLexer::EOFException when the input holds no further sentence;
  // exceptions of the stream's source pass through.
  std::u16string GrabNextSentence(SentenceLexer::InputCharStream& stream);
  // As GrabNextSentence, for callers that need only where the sentence
  // ends: returns its length.
  std::size_t MeasureNextSentence(SentenceLexer::InputCharStream& stream);

  // Characters of all sentences the plain reading has taken so far.
  [[nodiscard]] std::size_t GetCharactersConsumed() const { return consumed_; }

  // The tokens of the next sentence of a token run: first `pending`, then
  // tokens pulled from `upstream`, up to the first "EndOfSentence" or "EOF"
  // (leading "EndOfSentence" tokens before any non-white text or
  // "NoTranslate" token are dropped) or until the first kWindow characters
  // of text are in hand, cut where the sentence rule ends their joined text. Tokens collected but
  // not part of the sentence go back to the front of `pending`. A run without text is returned
  // whole, with its end token. Throws SentenceLexer::EOFException when the joined text starts with
  // a character 0; exceptions of `upstream` pass through.
  // The texts of the tokens put back are kept for the next call, which reads them from the store
  // again only if `pending` no longer starts with those tokens; their texts must not change in
  // between.
  std::vector<Token> SplitTokensAtSentenceEnd(TokenQueue& pending, Producer& upstream,
                                              const TokenTextStore& store);

 private:
  // The next sentence as a view into the stream's buffer, valid until the
  // stream is next used.
  std::u16string_view NextSentence(SentenceLexer::InputCharStream& stream);
  // The length of the first sentence of `window` (at most kWindow
  // characters, none of them 0), added to the consumed count. Throws
  // SentenceLexer::EOFException when there is none.
  std::size_t CutPlainSentence(std::u16string_view window);

  // A token of a run being cut: what it adds to the joined text, and whether
  // its own text holds anything but white space.
  struct RunToken {
    Token token;
    std::size_t length;
    bool non_white;
  };

  std::size_t consumed_ = 0;
  // The tokens the last cut put back to the front of `pending`, and their
  // joined text, whole.
  std::vector<RunToken> carried_;
  std::u16string carried_text_;
  // Room a cut works in, kept between cuts: what the last cut put back while
  // it is read, the tokens collected, their joined text, and the window the
  // sentence rule reads.
  std::vector<RunToken> previous_;
  std::u16string previous_text_;
  std::vector<RunToken> collected_;
  std::u16string joined_;
  std::u16string window_;
};

}  // namespace pellam::chain
