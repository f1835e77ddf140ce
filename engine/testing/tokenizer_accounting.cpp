/*
 * Feeds a text with control tokens through the tokenizer and compares what comes out with what
 * went in. Ordinary tokens add to a running text, control tokens to a count, and both are compared
 * once the end token arrives. The first mismatch is returned as a message.
 */
#include "engine/testing/tokenizer_accounting.h"

#include <memory>

#include "engine/chain/markup/sgml_tokenizer.h"
#include "engine/chain/markup/string_token_source.h"

namespace pellam::chain {

std::string CheckTokenizerAccounting(const TokenizerRun& run, const MarkupTags& tags) {
  TokenAllocator allocator;
  TokenTextStore store;
  // The tokenizer gets its own copy, leaving the caller's const scheme out of its reach.
  const std::unique_ptr<MarkupTags> own_tags = tags.Clone();
  StringTokenSource source(run.text, &allocator, &store, run.word_length);
  for (const std::size_t position : run.controls)
    source.AddControlToken(position, token_type::kEndOfSentence);
  SGMLTokenizer tokenizer(&source, own_tags.get(), &allocator, &store);

  std::u16string scanned;
  std::size_t controls = 0;
  // Every token but a "TokenBreak" carries a character or a control token;
  // a stream longer than twice that has lost its way.
  const std::size_t limit = 2 * (run.text.size() + run.controls.size()) + 2;
  for (std::size_t count = 0;; ++count) {
    if (count > limit) return "no end token after " + std::to_string(limit) + " tokens";
    const Token token = tokenizer.Produce();
    const TokenType type = TypeOf(token);
    if (type == token_type::kEOF) break;
    if (type == token_type::kEndOfSentence) {
      ++controls;
      continue;
    }
    if (type == token_type::kTokenBreak) continue;
    const std::u16string_view text = store.Text(token);
    // An empty token adds nothing to `scanned`, so the final comparison could not notice it.
    if (text.empty()) return "token of type " + std::to_string(type) + " without text";
    if (type == token_type::kWord && text.size() != 1)
      return "a word token holds more than one character";
    scanned += text;
  }
  if (scanned != run.text) return "the token texts do not add up to the input";
  if (controls != run.controls.size()) return "control tokens were lost or repeated";
  // The end must be lasting: reading past it has to give an end token again.
  if (TypeOf(tokenizer.Produce()) != token_type::kEOF) return "no end token after the end";
  return {};
}

}  // namespace pellam::chain
