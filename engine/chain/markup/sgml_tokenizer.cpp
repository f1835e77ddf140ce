/*
 * Turns upstream text into markup tokens by pulling it through a scanner. Produce drives the work:
 * it drains the output queue first, then takes either one plain character or a full match from
 * NextToken, and the scanner calls back into LexerInput whenever it needs more characters. Because
 * the scanner reads ahead of what has been produced, control tokens wait in a deferred list
 * stamped with the input character count. They are released once the output character count
 * reaches that stamp, so both counters must measure the same text.
 */
#include "engine/chain/markup/sgml_tokenizer.h"

#include <algorithm>

namespace pellam::chain {
namespace {

// Room made in an atomic element's text before its content is appended.
constexpr std::size_t kAtomicTextReserve = 8000;

}  // namespace

// The scanner's callback uses members declared after scanner_, so it may run only once
// construction has finished.
SGMLTokenizer::SGMLTokenizer(Producer* upstream, MarkupTags* tags, TokenAllocator* allocator,
                             TokenTextStore* store)
    : Filter(upstream, allocator, store),
      tags_(tags),
      scanner_([this](char16_t* buffer, std::size_t max) { return LexerInput(buffer, max); },
               tags) {
  if (tags_ != nullptr) tags_->set_text_store(store);
}

void SGMLTokenizer::SetTextStore(TokenTextStore* store) {
  Filter::SetTextStore(store);
  if (tags_ != nullptr) tags_->set_text_store(store);
}

// Returns 0 only at the end of input when max is positive, so empty words and control tokens are
// passed over in the loop.
std::size_t SGMLTokenizer::LexerInput(char16_t* buffer, std::size_t max) {
  std::u16string_view text;
  if (carry_over_offset_ < carry_over_.size()) {
    text = carry_over_.substr(carry_over_offset_);
  } else {
    while (text.empty()) {
      if (upstream_ended_) return 0;
      const Token token = PullUpstream();
      const TokenType type = TypeOf(token);
      if (type == token_type::kEOF) {
        upstream_ended_ = true;
      } else if (type != token_type::kWord) {
        // input_position_ has not yet moved past the text being sought, so the stamp is where the
        // next character will stand. For words "ab" and "c" with a control token between them, the
        // stamp is 2 and the token goes out between "b" and "c".
        deferred_.emplace_back(input_position_, token);
      } else if (store_ != nullptr) {
        text = store_->Text(token);
      }
    }
    carry_over_ = {};
    carry_over_offset_ = 0;
  }
  const std::size_t count = std::min(max, text.size());
  std::copy_n(text.data(), count, buffer);
  if (count < text.size()) {
    // The view keeps the whole text while only the offset moves. With 10 characters and a max of
    // 4, the offset goes to 4, then 8, and the third read takes the last 2 and resets both.
    if (carry_over_.empty()) carry_over_ = text;
    carry_over_offset_ += count;
  } else {
    carry_over_ = {};
    carry_over_offset_ = 0;
  }
  input_position_ += count;
  return count;
}

SGMLTokenizer::Pieces SGMLTokenizer::NextToken() {
  Pieces pieces;
  std::u16string part;
  if (const int code = scanner_.Scan(part); code == SGMLScanner::kCommentOpener) {
    // The whole comment, markup inside included, becomes one token; an
    // unterminated one runs to the end of input.
    std::u16string text = std::move(part);
    int piece_code;
    do {
      piece_code = scanner_.Scan(part);
      text += part;
    } while (piece_code != SGMLScanner::kCommentCloser && piece_code != SGMLScanner::kEndOfInput);
    pieces.first = {allocator_->NewToken(token_type::kStartTag), std::move(text)};
  } else if (scanner_.entered_atomic()) {
    pieces.first = {allocator_->NewToken(token_type::kStartTag), std::move(part)};
    pieces.first.text.reserve(kAtomicTextReserve);
    int piece_code;
    // In atomic content the scanner returns an end tag only for the one that
    // closes the element.
    while ((piece_code = scanner_.Scan(part)) != SGMLScanner::kEndOfInput &&
           piece_code != token_type::kEndTag) {
      pieces.first.text += part;
    }
    pieces.second = {
        allocator_->NewToken(piece_code == SGMLScanner::kEndOfInput ? token_type::kEOF
                                                                    : token_type::kEndTag),
        std::move(part)};
  } else {
    pieces.first = {
        allocator_->NewToken(code == SGMLScanner::kEndOfInput ? token_type::kEOF
                                                              : static_cast<TokenType>(code)),
        std::move(part)};
  }
  return pieces;
}

// The pieces are kept beside the joined text, so a failed attempt can still emit them one by one.
// "<", "/", "x", ">" becomes one end tag "</x>", whereas a ">" directly after "<" does not close
// anything.
SGMLTokenizer::Pieces SGMLTokenizer::AssembleTag(Pieces start) {
  std::vector<Piece> collected;
  std::u16string text = start.first.text;
  TokenType type = token_type::kStartTag;
  collected.push_back(std::move(start.first));
  for (bool second = true;; second = false) {
    Pieces next = NextToken();
    const TokenType next_type = TypeOf(next.first.token);
    if (next_type != token_type::kWord && (second || next_type != token_type::kReference)) {
      // The interrupting match is returned whole, including its second piece, and must follow the
      // requeued ones to keep the text in order.
      RequeueTokens(collected);
      return next;
    }
    text += next.first.text;
    if (second && next.first.text == u"/") type = token_type::kEndTag;
    if (!second && next.first.text == u">")
      return {{MakeToken(type, SerialOf(next.first.token)), std::move(text)}, {}};
    collected.push_back(std::move(next.first));
  }
}

void SGMLTokenizer::RequeueTokens(std::vector<Piece>& collected) {
  for (const Piece& piece : collected) {
    // Emit advances output_position_, so control tokens due between two pieces are found only by
    // asking again before each one.
    FlushControlTokens(output_position_);
    Emit(piece);
  }
  collected.clear();
}

void SGMLTokenizer::Emit(const Piece& piece) {
  if (!piece.text.empty()) {
    if (store_ != nullptr) store_->Set(piece.token, piece.text);
    // Counted even without a store, since deferred control tokens are released by this position.
    output_position_ += piece.text.size();
  }
  output_.push_back(piece.token);
  if (tags_ != nullptr && !piece.text.empty() && MarkupTags::IsMarkupToken(piece.token) &&
      tags_->IsBreaking(piece.text)) {
    output_.push_back(allocator_->NewToken(token_type::kTokenBreak));
  }
}

Token SGMLTokenizer::Produce() {
  while (output_.empty()) {
    // Control tokens that are already due go out before the scanner is asked for more.
    if (FlushControlTokens(output_position_)) break;
    if (char16_t c; scanner_.ScanTextCharacter(c)) {
      // The plain text's way, as Emit takes it for a one-character "Word".
      const Token token = allocator_->NewToken(token_type::kWord);
      // Scanning may just have pulled control tokens that stand before this character, so they are
      // queued first and the character then has to line up behind them.
      FlushControlTokens(output_position_);
      if (store_ != nullptr) store_->Set(token, std::u16string_view(&c, 1));
      ++output_position_;
      // Nothing queued before it: handed out without the queue.
      if (output_.empty()) return token;
      output_.push_back(token);
      continue;
    }
    Pieces pieces = NextToken();
    if (TypeOf(pieces.first.token) == token_type::kWord && pieces.first.text.starts_with(u'<'))
      pieces = AssembleTag(std::move(pieces));
    // Also puts control tokens that follow the last text ahead of the end token.
    FlushControlTokens(output_position_);
    Emit(pieces.first);
    if (TypeOf(pieces.second.token) != 0) {
      // Control tokens inside the first token's text go out right after it.
      FlushControlTokens(output_position_);
      Emit(pieces.second);
    }
  }
  const Token token = output_.front();
  output_.pop_front();
  return token;
}

}  // namespace pellam::chain
