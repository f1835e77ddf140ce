// The token: a 64-bit value passed by value between the stages of a chain.
// The low byte is the token type, the 56 bits above it the serial number
// under which the token's text is kept in the chain's TokenTextStore; wide
// enough that no document runs out of serials.
// Header-only; values only, so any thread.
#pragma once

#include <cstdint>
#include <deque>

namespace pellam::chain {

using Token = std::uint64_t;
using Serial = std::uint64_t;
using TokenType = std::uint8_t;

// First-in first-out queue of tokens made but not yet handed downstream.
using TokenQueue = std::deque<Token>;

// Standard token types. Their names live in the TokenTypeRegistry.
namespace token_type {
inline constexpr TokenType kBad = 0;
inline constexpr TokenType kEOF = 1;
inline constexpr TokenType kEndOfSentence = 2;
inline constexpr TokenType kSeparator = 3;
inline constexpr TokenType kNewline = 4;
inline constexpr TokenType kSemicolon = 5;
inline constexpr TokenType kDash = 6;
inline constexpr TokenType kNonClosingHyphen = 7;
inline constexpr TokenType kQuestionMark = 8;
inline constexpr TokenType kExclamationMark = 9;
inline constexpr TokenType kOpenQuote = 10;
inline constexpr TokenType kCloseQuote = 11;
inline constexpr TokenType kOpenParen = 12;
inline constexpr TokenType kCloseParen = 13;
inline constexpr TokenType kOpenBracket = 14;
inline constexpr TokenType kCloseBracket = 15;
inline constexpr TokenType kOpenBrace = 16;
inline constexpr TokenType kCloseBrace = 17;
inline constexpr TokenType kPeriod = 18;
inline constexpr TokenType kNumber = 19;
inline constexpr TokenType kBullet = 20;
inline constexpr TokenType kSpace = 21;
inline constexpr TokenType kTab = 22;
inline constexpr TokenType kWord = 23;
inline constexpr TokenType kSingleOpenQuote = 24;
inline constexpr TokenType kSingleCloseQuote = 25;
inline constexpr TokenType kContinueSentence = 26;
inline constexpr TokenType kNumberSequence = 27;
inline constexpr TokenType kPhoneNumber = 28;
inline constexpr TokenType kInternetName = 29;
inline constexpr TokenType kColon = 30;
inline constexpr TokenType kIgnoredEndOfSentence = 31;
inline constexpr TokenType kMinus = 33;
inline constexpr TokenType kPlus = 34;
inline constexpr TokenType kUserCancel = 35;
inline constexpr TokenType kStopTranslating = 36;
inline constexpr TokenType kStartTranslating = 37;
inline constexpr TokenType kNoTranslate = 38;
inline constexpr TokenType kSkippedSent = 39;
inline constexpr TokenType kTokenBreak = 40;
inline constexpr TokenType kStartSelectionRegion = 41;
inline constexpr TokenType kEndSelectionRegion = 42;
// Markup types made by the SGML tokenizer.
inline constexpr TokenType kStartTag = 69;
inline constexpr TokenType kEndTag = 70;
inline constexpr TokenType kReference = 71;
}  // namespace token_type

// Stands for "no token" where a stage waits for an end token (type 0 with
// the highest serial, which the allocator therefore never issues).
inline constexpr Token kNoToken = 0xFFFFFFFFFFFFFF00u;

constexpr TokenType TypeOf(Token token) {
  return static_cast<TokenType>(token & 0xFFu);
}
constexpr Serial SerialOf(Token token) {
  return token >> 8;
}
constexpr Token MakeToken(TokenType type, Serial serial) {
  return static_cast<Token>(type) | (serial << 8);
}

// True for the types whose tokens carry source text: 3 to 25, 27 to 30 and
// 32 to 34.
constexpr bool IsTextTokenType(TokenType type) {
  return (type >= 3 && type <= 25) || (type >= 27 && type <= 30) || (type >= 32 && type <= 34);
}

}  // namespace pellam::chain
