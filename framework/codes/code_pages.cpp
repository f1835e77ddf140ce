/*
 * Chooses a code page for a text and decodes text to UTF-16. DetectCodePage looks for a byte order
 * mark, then takes the page of the language or the system, and lets a scan of the bytes refine it
 * for Japanese. DecodeText honours a mark first, reads UTF-16 itself and leaves the rest to
 * DecodeAnsi, which sends EUC-JP and JIS through DecodeJapanese. Languages reach their page by way
 * of a Windows charset number. The list of installed pages is made once and shared by the checks.
 */
#include "framework/codes/code_pages.h"

#include <algorithm>

#include "common/languages/code_page_conversion.h"
#include "framework/app/app_exceptions.h"
#include "framework/codes/charset_mapper_2sjis.h"
#include "platform/text/code_page.h"
#include "platform/text/utf.h"
#include "platform/text/win_code_page.h"

namespace pellam::framework {
namespace {

// Every code page the suite may meet (the languages' pages and the charsets
// documents declare); those CodePage converts are installed.
constexpr UINT kKnownCodePages[] = {708,   720,   852,   862,   866,   874,   932,   936,   949,
                                    950,   1200,  1201,  1250,  1251,  1252,  1253,  1254,  1255,
                                    1256,  1257,  1258,  1361,  20866, 20932, 21866, 28592, 28593,
                                    28594, 28595, 28596, 28597, 28598, 28599, 50220, 50221, 50222,
                                    50225, 51932, 52936, 65000, 65001};

constexpr unsigned char kEsc = 0x1B;

// Pairs bytes into units: 30 42 in big-endian order and 42 30 in little-endian order both give
// U+3042. An odd last byte is dropped, so 5 bytes give 2 units.
std::u16string Utf16(std::string_view bytes, bool big_endian) {
  std::u16string out(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    out[i] = big_endian ? static_cast<char16_t>(first << 8 | second)
                        : static_cast<char16_t>(second << 8 | first);
  }
  return out;
}

// substr shortens the count to what is there, so a text shorter than the mark compares unequal
// instead of being read past its end.
bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

}  // namespace

// Names match exactly, case included. An unknown name gives 0, which CodePageOfCharset turns into
// 1252. "English" shares 128 with Japanese, so CodePageOfLanguage gives 932 for it.
int CharsetOfLanguage(std::u16string_view language) {
  struct Entry {
    std::u16string_view name;
    int charset;
  };
  static constexpr Entry kCharsets[] = {{u"Japanese", 128}, {u"Korean", 129},   {u"Arabic", 178},
                                        {u"ChineseS", 134}, {u"ChineseT", 136}, {u"Russian", 204},
                                        {u"English", 128}};
  for (const Entry& entry : kCharsets) {
    if (entry.name == language) return entry.charset;
  }
  return 0;
}

UINT CodePageOfCharset(int charset) {
  // Only the low byte counts: 384 (0x180) becomes 128 and gives 932.
  switch (charset & 0xFF) {
    case 128:
      return 932;
    case 129:
      return 949;
    case 130:
      return 1361;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    default:
      return 1252;
  }
}

UINT CodePageOfLanguage(std::u16string_view language) {
  return CodePageOfCharset(CharsetOfLanguage(language));
}

std::u16string CodePageName(UINT code_page) {
  const std::string digits = std::to_string(code_page);
  return std::u16string(digits.begin(), digits.end());
}

// Covers little-endian UTF-16 only. DecodeText therefore tests for 1201 separately.
bool IsUnicodeCodePageName(std::u16string_view name) {
  return name == u"1200";
}

bool IsUnicodeCodePage(UINT code_page) {
  return IsUnicodeCodePageName(CodePageName(code_page));
}

std::vector<std::u16string> GetInstalledCodePages() {
  // Filled on the first call and kept for the life of the process, so a code page installed later
  // is not noticed. Callers get a copy.
  static const std::vector<std::u16string> installed = [] {
    std::vector<std::u16string> names;
    for (const UINT code_page : kKnownCodePages) {
      // 1200 and 1201 are listed without asking IsValidCodePage, because DecodeText decodes them
      // itself.
      if (IsValidCodePage(code_page) || code_page == 1200 || code_page == 1201) {
        names.push_back(CodePageName(code_page));
      }
    }
    return names;
  }();
  return installed;
}

bool IsCodePageNameInstalled(std::u16string_view name) {
  // EUC-JP and JIS text is converted to Shift-JIS and decoded as 932, so these two are usable
  // exactly when 932 is.
  if (name == u"51932" || name == u"50220") name = u"932";
  const std::vector<std::u16string> installed = GetInstalledCodePages();
  return std::find(installed.begin(), installed.end(), name) != installed.end();
}

bool IsCodePageInstalled(UINT code_page) {
  return IsCodePageNameInstalled(CodePageName(code_page));
}

// Returns at the first telling sequence or byte. The designations of JIS character sets (ESC $ @,
// ESC $ B, ESC $ ( D, and ESC & @ followed by ESC $ B) mean ISO-2022-JP. Bytes A1 to FC are only
// noted, so an escape after them can still decide.
JapaneseCodeType ScanJapaneseCodeType(std::string_view bytes) {
  // A data byte FF ends the scan like the end of the buffer.
  std::size_t i = 0;
  const auto next = [&]() -> unsigned {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i++]) : 0xFFu;
  };
  bool high_bytes = false;
  unsigned b = next();
  while (b != 0xFF) {
    if (b == kEsc) {
      b = next();
      if (b == '$') {
        b = next();
        if (b == 0x40 || b == 'B') return JapaneseCodeType::kIso2022Jp;
        if (b == '(') {
          b = next();
          if (b == 'D') return JapaneseCodeType::kIso2022Jp;
        }
      } else if (b == '&') {
        b = next();
        if (b == 0x40) {
          b = next();
          if (b == kEsc) {
            b = next();
            if (b == '$') {
              b = next();
              if (b == 'B') return JapaneseCodeType::kIso2022Jp;
            }
          }
        }
      } else if (b == 'K') {
        return JapaneseCodeType::kJisKanjiIn;
      }
      // The byte that broke the sequence is looked at as any other.
      if (b == 0xFF) break;
    }
    // 80 to A0 settles on Shift-JIS and FD or FE on EUC-JP. The bytes between occur in both
    // encodings: 83 65 returns kShiftJis at its first byte, while A4 A2 runs to the end and is
    // taken as EUC-JP.
    if (b >= 0x80) {
      high_bytes = true;
      if (b <= 0xA0) return JapaneseCodeType::kShiftJis;
      if (b >= 0xFD) return JapaneseCodeType::kEucJp;
    }
    b = next();
  }
  return high_bytes ? JapaneseCodeType::kEucJp : JapaneseCodeType::kPlain;
}

// A mark returns at once, before the language or the installed pages are looked at. For A4 A2 with
// "Japanese", the language gives 932, the scan changes it to 51932, and the check at the end then
// asks for 932.
UINT DetectCodePage(std::string_view bytes, std::u16string_view language) {
  if (bytes.size() > 1) {
    if (StartsWith(bytes, "\xFF\xFE")) return 1200;
    if (StartsWith(bytes, "\xFE\xFF")) return 1201;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) return 65001;
  }
  // English takes the system's ANSI page here and not the 932 that CodePageOfLanguage would give.
  UINT code_page =
      language.empty() || language == u"English" ? GetACP() : CodePageOfLanguage(language);
  // Other languages skip the scan, as their high bytes would be mistaken for EUC-JP; Korean text
  // keeps 949.
  if (code_page == 932 || language.empty()) {
    switch (ScanJapaneseCodeType(bytes)) {
      case JapaneseCodeType::kEucJp:
        code_page = 51932;
        break;
      case JapaneseCodeType::kIso2022Jp:
        code_page = 50220;
        break;
      // kShiftJis, kJisKanjiIn and kPlain leave the page chosen above.
      default:
        break;
    }
  }
  if (!IsCodePageInstalled(code_page)) {
    throw CodePageNotInstalledException{static_cast<int>(code_page)};
  }
  return code_page;
}

// A mark outranks `code_page` and is not part of the result: FF FE 41 00 gives "A" even when 932
// is passed.
std::u16string DecodeText(std::string_view bytes, UINT code_page) {
  if (StartsWith(bytes, "\xFF\xFE")) return Utf16(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF")) return Utf16(bytes.substr(2), true);
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return DecodeAnsi(bytes.substr(3), CP_UTF8);
  if (IsUnicodeCodePage(code_page)) return Utf16(bytes, false);
  if (code_page == 1201) return Utf16(bytes, true);
  return DecodeAnsi(bytes, code_page);
}

std::u16string DecodeAnsi(std::string_view text, UINT code_page) {
  if (code_page == 51932 || code_page == 50220) return DecodeJapanese(text, code_page);
  // A NUL byte is a character like any other: the whole text is converted.
  if (const CodePage* page = CodePage::Find(code_page))
    return *page->Decode(text, BadUnits::kReplace);
  // Reached only for pages that CodePage::Find does not know.
  return AnsiToWide(text, code_page);
}

}  // namespace pellam::framework
