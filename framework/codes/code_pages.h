// The suite's language names ("Japanese", "ChineseS" ...) as character sets
// and code pages, the code pages counted as installed, the guess of a byte
// buffer's encoding and its decoding to UTF-16. EUC-JP (51932) and JIS
// (50220) are decoded through CharsetMapper2SJIS.
// Threading: any thread; the installed list is built once, on first use.
// Not guaranteed: the guess itself (short or mixed text can fool it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/codes/japanese_code_type.h"
#include "platform/base/win_types.h"

namespace pellam::framework {

// The font character set of a language name (case matters), 0 when unknown.
int CharsetOfLanguage(std::u16string_view language);
// The code page of a character set's low 8 bits; 1252 for any other.
UINT CodePageOfCharset(int charset);
UINT CodePageOfLanguage(std::u16string_view language);

std::u16string CodePageName(UINT code_page);
bool IsUnicodeCodePageName(std::u16string_view name);
bool IsUnicodeCodePage(UINT code_page);

// The code pages this system converts, as decimal texts.
std::vector<std::u16string> GetInstalledCodePages();
// 51932 and 50220 count as installed whenever 932 is (the suite converts them).
bool IsCodePageNameInstalled(std::u16string_view name);
bool IsCodePageInstalled(UINT code_page);

// The Japanese encoding the bytes show: kIso2022Jp for its escape
// sequences, kJisKanjiIn for ESC K, kShiftJis for a byte 80-A0, kEucJp for
// other high bytes, kPlain for 7-bit text.
JapaneseCodeType ScanJapaneseCodeType(std::string_view bytes);

// The code page of a text in `language` (empty: unknown): a byte-order mark
// decides at once; otherwise the language's code page, with Japanese text
// (and text of unknown language) scanned for EUC-JP and JIS. Throws
// CodePageNotInstalledException when that code page is not installed.
UINT DetectCodePage(std::string_view bytes, std::u16string_view language);

// The bytes as UTF-16 text. A byte-order mark wins over `code_page`: FF FE is
// UTF-16 little-endian, FE FF big-endian, EF BB BF UTF-8; the mark itself is
// dropped. An odd last byte of UTF-16 text is ignored.
std::u16string DecodeText(std::string_view bytes, UINT code_page);
// Narrow text of a code page as UTF-16.
std::u16string DecodeAnsi(std::string_view text, UINT code_page);

}  // namespace pellam::framework
