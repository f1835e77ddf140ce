/*
 * Cuts a script line into tokens in one left-to-right pass, choosing the branch by the character
 * at hand and looking one further only for a doubled quote or a decimal that starts with a dot.
 */
#include "programs/pellam-script/script_lexer.h"

#include "platform/text/utf.h"

namespace pellam::script {
namespace {

bool IsNameStart(char16_t c) {
  // Any code unit above 0x7F counts as a letter, so accented names and both halves of a surrogate
  // pair pass.
  return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > 0x7F;
}
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

std::vector<Token> Tokenize(std::u16string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    const char16_t c = line[i];
    if (c == u' ' || c == u'\t' || c == u'\r') {
      ++i;
    } else if (c == u'\'') {
      break;
    } else if (c == u'"') {
      std::u16string text;
      ++i;
      while (true) {
        if (i >= line.size()) throw SyntaxError("unterminated string");
        if (line[i] == u'"') {
          if (i + 1 < line.size() && line[i + 1] == u'"') {
            text += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += line[i++];
      }
      tokens.push_back({TokenKind::kString, std::move(text)});
    } else if (IsDigit(c) || (c == u'.' && i + 1 < line.size() && IsDigit(line[i + 1]))) {
      std::size_t start = i;
      bool decimal = false;
      // A second dot ends the number: 1.2.3 gives the decimals 1.2 and .3.
      while (i < line.size() && (IsDigit(line[i]) || (line[i] == u'.' && !decimal))) {
        decimal |= line[i] == u'.';
        ++i;
      }
      tokens.push_back({decimal ? TokenKind::kDecimal : TokenKind::kInteger,
                        std::u16string(line.substr(start, i - start))});
    } else if (IsNameStart(c)) {
      std::size_t start = i;
      while (i < line.size() && (IsNameStart(line[i]) || IsDigit(line[i]))) ++i;
      tokens.push_back({TokenKind::kName, std::u16string(line.substr(start, i - start))});
    } else if (std::u16string_view(u".,()=&-").find(c) != std::u16string_view::npos) {
      // The minus is its own token here, so -7 comes out as - and the integer 7.
      tokens.push_back({TokenKind::kPunct, std::u16string(1, c)});
      ++i;
    } else {
      throw SyntaxError("unexpected character '" + ToUtf8(line.substr(i, 1)) + "'");
    }
  }
  // The list is never empty: a blank or comment line gives just this end token.
  tokens.push_back({TokenKind::kEnd, {}});
  return tokens;
}

}  // namespace pellam::script
