// The plain-text sentence rule of the system: where the first sentence of a
// UTF-16 string ends. Tokens from SentenceEndFromStringLexer are walked in
// order; stops, closing brackets, blank lines, separator lines, bullets,
// question and exclamation marks, closing quotes after a stop, and periods
// that close neither an abbreviation nor a time end a sentence when the text
// after them may start a new one. Stateless; any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace pellam::chain {

// The length in code units of the first sentence of `text`, up to and
// including its last character; 0 only for an empty text. A text without a
// sentence end is one sentence, less the line breaks at its very end (unless
// it holds nothing else).
[[nodiscard]] std::size_t SentenceEndInString(std::u16string_view text);

}  // namespace pellam::chain
