// Conversion between UTF-8 and UTF-16.
//
// The suite counts positions in UTF-16 code units, so text lives as
// std::u16string and is converted at the edges (file names, arguments, bus
// strings). Lone surrogates have no UTF-8 form: the policy decides whether they
// become U+FFFD (for display and logs) or make the conversion fail (for names,
// where a silent change would address something else). Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellam {

enum class BadUnits {
  kReplace,  // ill-formed input becomes U+FFFD
  kRefuse,   // ill-formed input makes the conversion fail
};

constexpr bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// UTF-16 → UTF-8. With kRefuse, a lone surrogate gives std::nullopt.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text, BadUnits policy);
// UTF-8 → UTF-16. With kRefuse, an ill-formed sequence gives std::nullopt.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text, BadUnits policy);

// Shorthands with the replacing policy, for display and messages.
std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

}  // namespace pellam
