#include "engine/chain/markup_tags_tokenizer.h"

#include <array>

namespace pellam::chain {
namespace {

// Code page 1252 above 0x7F: 0xA0..0xFF are Latin-1; 0x80..0x9F hold the
// typographic characters, and the five bytes the code page leaves unassigned
// map to the C1 control of the same value, as the system's converter does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void DecodeCp1252(std::string_view bytes, std::u16string& text) {
  text.resize(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text[i] = (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : char16_t{byte};
  }
}

}  // namespace

MarkupTagsTokenizer::MarkupTagsTokenizer(std::istream* input) : input_(nullptr) {
  SetInput(input);
}

MarkupTagsTokenizer::~MarkupTagsTokenizer() = default;

int MarkupTagsTokenizer::NextToken(std::u16string& text) {
  if (!at_end_) {
    token_ = {};
    const int kind = yylex();
    if (kind != 0) {
      DecodeCp1252(token_, text);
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
