// Conversion between UTF-16 text and the byte encodings the suite names by
// Windows code-page number: the ANSI code page (UTF-8, 65001), the Windows
// single-byte pages (874, 1250-1258), the double-byte pages (932, 936, 949,
// 950, 1361), EUC-JP (20932, 51932), ISO-2022-JP (50220, 50221, 50222) and
// UTF-16 (1200 little-endian, 1201 big-endian); then, through ICU's
// converters, the DOS pages (708, 720, 852, 862, 866), KOI8 (20866, 21866),
// ISO 8859-2 to -9 (28592-28599) and the stateful ISO-2022-KR (50225), HZ
// (52936) and UTF-7 (65000). Mappings and default characters are Windows'
// own where its tables were checked (the Windows, Japanese and Chinese
// pages); best-fit replacements follow rules of ours that give most of
// Windows' look-alikes.
//
// Threading: a CodePage is immutable; share it between threads. A code page's
// tables are built on its first use (some milliseconds).
// Not guaranteed: conversion state across calls (each call takes a whole
// text); Windows' quirks where it reads or writes malformed bytes (51932's
// Shift-JIS-style trail bytes, 20932's own order of the IBM extension kanji):
// those bytes are invalid here and those characters have no mapping; Windows'
// best fit exactly (some look-alikes differ, some characters it leaves
// unmapped get one here, and the reverse).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/text/utf.h"

namespace pellam {

struct CodePageTable;

// The ANSI code page: Linux file names, arguments and terminals are UTF-8.
inline constexpr UINT kAnsiCodePage = 65001;

class CodePage {
 public:
  struct EncodeOptions {
    // Replace a character the code page lacks by Windows' look-alike (é by e
    // in a code page without é) before falling back to the default character.
    bool best_fit = true;
    // Bytes written for a character with no mapping; empty: the code page's
    // own ("?"). One byte, or a lead byte and its trail byte.
    std::string default_char = {};
    // kRefuse: a character with no mapping (or, in the Unicode encodings, a
    // lone surrogate) makes the conversion fail instead.
    BadUnits policy = BadUnits::kReplace;
  };
  struct Encoded {
    std::string bytes;
    bool used_default = false;  // some character became the default character
  };

  // The code page numbered `number`, 0 meaning the ANSI code page; nullptr
  // when it is not supported. Throws std::runtime_error when a converter the
  // code page is built on is missing from the system.
  static const CodePage* Find(UINT number);

  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;
  virtual ~CodePage() = default;

  UINT number() const { return number_; }
  // True for UTF-16 (1200, 1201), which has no byte-oriented system form.
  bool is_utf16() const { return number_ == 1200 || number_ == 1201; }
  // Whether `byte` starts a two-byte character.
  virtual bool IsLeadByte(unsigned char byte) const;
  // The mapping tables of a single- or double-byte page; nullptr for the
  // Unicode encodings and the stateful ones.
  virtual const CodePageTable* Table() const { return nullptr; }
  // The ICU converter of a stateful page that ICU converts (UTF-7, HZ,
  // ISO-2022-KR), for a decoder that keeps the state across chunks;
  // nullptr for every other page.
  virtual const char* stateful_converter() const { return nullptr; }

  // Bytes → UTF-16. With kReplace an invalid sequence becomes the code page's
  // default character (U+FFFD in the Unicode encodings, U+30FB in the
  // Japanese ones, "?" elsewhere); with kRefuse it gives std::nullopt.
  virtual std::optional<std::u16string> Decode(std::string_view bytes, BadUnits policy) const = 0;
  // UTF-16 → bytes; std::nullopt only under BadUnits::kRefuse.
  virtual std::optional<Encoded> Encode(std::u16string_view text,
                                        const EncodeOptions& options) const = 0;

 protected:
  explicit CodePage(UINT number) : number_(number) {}

 private:
  UINT number_;
};

}  // namespace pellam
