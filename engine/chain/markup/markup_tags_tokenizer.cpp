#include "engine/chain/markup/markup_tags_tokenizer.h"

#include "platform/text/code_page.h"

namespace pellam::chain {

MarkupTagsTokenizer::MarkupTagsTokenizer(std::istream* input) : input_(nullptr) {
  SetInput(input);
}

MarkupTagsTokenizer::~MarkupTagsTokenizer() = default;

int MarkupTagsTokenizer::NextToken(std::u16string& text) {
  if (!at_end_) {
    token_ = {};
    const int kind = yylex();
    if (kind != 0) {
      // Scheme files are written in code page 1252, where every byte decodes.
      text = *CodePage::Find(1252)->Decode(token_, BadUnits::kReplace);
      return kind;
    }
    at_end_ = true;
  }
  text.clear();
  return markup_token::kEndOfInput;
}

int MarkupTagsTokenizer::LexerInput(char* buffer, int max_size) {
  if (input_ == nullptr) return 0;
  input_->read(buffer, max_size);
  // Bytes read before a failure are scanned first; the failure shows on the
  // next refill, which reads nothing from a bad stream.
  if (const std::streamsize count = input_->gcount(); count > 0) return static_cast<int>(count);
  return input_->bad() ? -1 : 0;
}

void MarkupTagsTokenizer::LexerOutput(const char*, int) {}

void MarkupTagsTokenizer::LexerError(const char* message) {
  throw MarkupSchemeScanError(message);
}

int MarkupTagsTokenizer::Matched(int kind) {
  token_ = std::string_view(YYText(), static_cast<size_t>(YYLeng()));
  return kind;
}

int MarkupTagsTokenizer::Collected(int kind) {
  token_ = collected_;
  return kind;
}

void MarkupTagsTokenizer::Collect() {
  collected_.assign(YYText(), static_cast<size_t>(YYLeng()));
}

void MarkupTagsTokenizer::Append() {
  collected_.append(YYText(), static_cast<size_t>(YYLeng()));
}

bool MarkupTagsTokenizer::CommentEnded() const {
  const size_t n = collected_.size();
  return n > 2 && collected_[n - 3] == '-' && collected_[n - 2] == '-';
}

}  // namespace pellam::chain
