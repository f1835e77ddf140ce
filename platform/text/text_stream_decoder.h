// TextStreamDecoder: decodes a byte stream of one code page that arrives in
// chunks, as a file read piece by piece. A character whose bytes are cut by a
// chunk boundary (a lead byte and its trail byte, a UTF-8 sequence, a UTF-16
// unit or surrogate pair, an ISO-2022-JP escape or two-byte pair) is kept back
// and decoded whole with the next chunk; ISO-2022-JP's designated set and
// shift state carry over, and so does the state of the pages ICU converts
// (UTF-7, HZ, ISO-2022-KR), which their converter keeps. A byte-order mark
// at the start of the stream (even one cut by a boundary) is dropped whole
// and decides the encoding for every chunk: FF FE UTF-16LE, FE FF UTF-16BE,
// EF BB BF UTF-8. NUL bytes are characters like any other.
//
// Threading: one decoder per stream, used by one thread at a time. Not
// guaranteed: a byte-order mark later in the stream is anything but text
// (U+FEFF); bytes that are invalid in the code page become its default
// character, as CodePage::Decode does.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/text/icu_converter.h"

namespace pellam {

class CodePage;
struct CodePageTable;

class TextStreamDecoder {
 public:
  // `code_page` 0 is the ANSI code page. Throws std::invalid_argument for a
  // code page CodePage::Find does not support.
  explicit TextStreamDecoder(UINT code_page);
  TextStreamDecoder(const TextStreamDecoder&) = delete;
  TextStreamDecoder& operator=(const TextStreamDecoder&) = delete;

  // Appends the text of `bytes`, which follow the bytes of the earlier calls,
  // to `out`. Bytes of a character not yet complete wait for the next call;
  // `last` ends the stream: they are then decoded as they are (an incomplete
  // character becomes the default character).
  void Decode(std::string_view bytes, bool last, std::u16string& out);

  // The code page the stream is read in: the one given, or the one its
  // byte-order mark names once the mark has been seen.
  UINT code_page() const;

 private:
  enum class Set { kAscii, kKana, kJis0208 };

  void TakeByteOrderMark(std::string_view& bytes);
  // How many bytes from the start of `bytes` end at a character boundary;
  // for ISO-2022-JP also the state at that boundary.
  std::size_t CompletePrefix(std::string_view bytes, Set& set, bool& shifted) const;
  void DecodeComplete(std::string_view bytes, std::u16string& out);
  // Through the converter of a stateful page, which keeps what it has not
  // finished.
  void DecodeStateful(std::string_view bytes, bool last, std::u16string& out);

  const CodePage* page_;
  IcuConverter stateful_;  // for a page ICU converts with state; else null
  const CodePageTable* table_;
  bool iso2022_;
  bool at_start_ = true;
  std::string carry_;  // the bytes of a character cut by the last boundary
  Set set_ = Set::kAscii;
  bool shifted_ = false;
};

}  // namespace pellam
