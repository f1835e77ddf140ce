// Splits one line of an automation script into tokens: names, string
// literals ("" inside stands for one quote), integers, decimals and the
// punctuation . , ( ) = & -. A ' starts a comment.
//
// Threading: stateless. Not guaranteed: line continuations ( _ ) and the
// date or hex literals of fuller script languages.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace pellam::script {

enum class TokenKind { kName, kString, kInteger, kDecimal, kPunct, kEnd };

struct Token {
  TokenKind kind;
  std::u16string text;  // the name, the string's value, the number or the punctuation
};

class SyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws SyntaxError on an unterminated string or a character out of place.
std::vector<Token> Tokenize(std::u16string_view line);

}  // namespace pellam::script
