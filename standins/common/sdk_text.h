// Reading and writing the text arguments of the stand-in libraries' exports.
//
// Callers hand raw pointers and sizes; these helpers never read past the
// bound they are given nor write past the caller's buffer, and report bad
// arguments as SdkError. Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellam::standins {

// The NUL-terminated UTF-16 text at `text`, at most `max_units` units long.
// Null throws kBadArgument; no NUL within max_units + 1 units throws kTooLong.
std::u16string_view ReadText(const char16_t* text, size_t max_units);
// The same for UTF-8 (ANSI) folder names, bounded in bytes.
std::string_view ReadAnsi(const char* text, size_t max_bytes);
// Null reads as the empty text; otherwise as ReadText.
std::u16string_view ReadOptionalText(const char16_t* text, size_t max_units);

// Copies `text` and a terminating NUL into `out`, which holds `size` units.
// Throws kBadArgument for a null buffer or size < 1, and kBufferTooSmall when
// the text does not fit (the buffer then holds the empty text).
void WriteText(std::u16string_view text, char16_t* out, int32_t size);
// The same for narrow text and a buffer of `size` bytes.
void WriteText(std::string_view text, char* out, int32_t size);

// Empties `out` when it has room for a terminator; for the start of a call
// whose failure must leave no stale text.
void ClearText(char16_t* out, int32_t size);

// The work of ExtractSentenceWM: copies the first sentence of `text` (at most
// `max_units` long) into `out` and stores its length in `*used` (may be null).
// A sentence runs up to and including its first run of sentence-end marks and
// the closing brackets and quotes right after them; it is the whole text when
// there is no sentence end.
void ExtractFirstSentence(const char16_t* text, size_t max_units, char16_t* out, int32_t size,
                          int32_t* used);

}  // namespace pellam::standins
