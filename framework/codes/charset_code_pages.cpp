/*
 * Maps charset names to code pages and back through a single table that is built from kCharsets on
 * first use. A Content-Type value is lower-cased and cut down to its parameter's text, then goes
 * through the same name lookup as a bare name. The reverse lookup walks the same table in key
 * order. A name that is not a key gives nullopt, and a code page without a row gives an empty
 * string.
 */
#include "framework/codes/charset_code_pages.h"

#include <map>
#include <string>

#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

// One code page with its names. Names must be written in lower case, because lookups lower-case
// their argument and then compare exactly; a capital letter here would make the name unreachable.
struct CharsetRow {
  UINT code_page;
  // The list does not own its strings' array. Rows must stay brace-initialised in place, where the
  // array lives as long as kCharsets; a list copied from a temporary would dangle.
  std::initializer_list<const char*> names;
};

// "windows-1257" is spelt with its hyphen (as every other windows-125x name).
const CharsetRow kCharsets[] = {
    {708, {"asmo-708"}},
    {720, {"dos-720"}},
    {852, {"cp852", "ibm852"}},
    {862, {"dos-862"}},
    {866, {"cp866", "ibm866"}},
    {874, {"iso-8859-11", "windows-874"}},
    {932,
     {"csshiftjis", "cswindows31j", "ms_kanji", "shift_jis", "shift-jis", "x-ms-cp932", "x-sjis"}},
    {936, {"chinese", "csgb2312", "csiso58gb23128", "gb_2312-80", "gb2312", "gbk", "iso-ir-58-80"}},
    {949, {"csksc56011987", "euc-kr", "korean", "ks_c_5601", "ks_c_5601-1987"}},
    {950, {"big5", "csbig5", "x-x-big5"}},
    {1250, {"windows-1250", "x-cp1250"}},
    {1251, {"windows-1251", "x-cp1251"}},
    {1252, {"1252",         "ansi_x3.4-1968",  "ansi_x3.4-1986", "ascii",     "cp367",
            "cp819",        "csascii",         "ibm367",         "ibm819",    "iso_646.irv:1991",
            "iso_8859-1",   "iso_8859-1:1987", "iso646-us",      "iso8859-1", "iso-8859-1",
            "iso-ir-100",   "iso-ir-6",        "latin1",         "us",        "us-ascii",
            "windows-1252", "x-ansi"}},
    {1253, {"windows-1253"}},
    {1254, {"windows-1254"}},
    {1255, {"iso_8859-8:1988", "iso-ir-138", "logical", "windows-1255"}},
    {1256, {"windows-1256"}},
    {1257, {"windows-1257"}},
    {1258, {"windows-1258"}},
    {20866, {"cskoi8r", "koi", "koi8-r"}},
    {21866, {"koi8-ru"}},
    {28592,
     {"csisolatin2", "iso_8859-2", "iso_8859-2:1987", "iso8859-2", "iso-8859-2", "iso-ir-101", "l2",
      "latin2"}},
    {28593, {"iso-8859-3"}},
    {28594,
     {"csisolatin4", "iso_8859-4", "iso_8859-4:1988", "iso-8859-4", "iso-ir-110", "l4", "latin4"}},
    {28595,
     {"csisolatincyrillic", "cyrillic", "iso_8859-5", "iso_8859-5:1988", "iso-8859-5",
      "iso-ir-144"}},
    {28596,
     {"arabic", "csisolatinarabic", "ecma-114", "iso_8859-6", "iso_8859-6:1987", "iso-8859-6",
      "iso-ir-127"}},
    {28597,
     {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso_8859-7", "iso_8859-7:1987",
      "iso-8859-7", "iso-ir-126"}},
    {28598,
     {"csisolatinhebrew", "hebrew", "iso_8859-8", "iso-8859-8 visual", "iso-8859-8", "visual"}},
    {28599, {"28599", "iso-8859-9"}},
    {50220, {"iso-2022-jp"}},
    {50221, {"csiso2022jp"}},
    {50225, {"csiso2022kr", "iso-2022-kr"}},
    {51932,
     {"cseucpkdfmtjapanese", "euc-jp", "extended_unix_code_packed_format_for_japanese", "x-euc",
      "x-x-euc-jp"}},
    {52936, {"hz-gb-2312"}},
    {65000, {"csunicode11utf7", "unicode-1-1-utf-7", "utf-7", "x-unicode-2-0-utf-7"}},
    {65001, {"unicode", "unicode-1-1-utf-8", "unicode-2-0-utf-8", "utf-8", "x-unicode-2-0-utf-8"}},
};

// The transparent comparator std::less<> orders keys by their bytes, so digits come before
// letters. CharsetNameOfCodePage depends on that order.
const std::map<std::string, UINT, std::less<>>& Table() {
  static const std::map<std::string, UINT, std::less<>> table = [] {
    std::map<std::string, UINT, std::less<>> built;
    // emplace keeps an existing entry, so a name repeated in a later row would be ignored and the
    // earlier row's code page would stand.
    for (const CharsetRow& row : kCharsets)
      for (const char* name : row.names) built.emplace(name, row.code_page);
    return built;
  }();
  return table;
}

}  // namespace

std::optional<UINT> CodePageOfCharsetName(std::string_view charset) {
  const auto it = Table().find(ToUtf8(ToLower(ToUtf16(charset))));
  if (it == Table().end()) return std::nullopt;
  return it->second;
}

// Scans the whole table, as it is keyed by name. The result is the first key and not necessarily
// the usual name: 65001 gives "unicode" rather than "utf-8", and 1252 gives "1252".
std::string CharsetNameOfCodePage(UINT code_page) {
  // The map is in name order, so the first match is the first name.
  for (const auto& [name, page] : Table())
    if (page == code_page) return name;
  return {};
}

// Positions are found in the lower-cased copy and the name is cut from that copy too, since
// lower-casing can change the byte length of non-ASCII text. With "text/html; charset=koi8-r;x"
// the parameter is at 11, the name runs from 19 to 25, and "koi8-r" gives 20866.
std::optional<UINT> CodePageOfContentType(std::string_view content_type) {
  const std::string lower = ToUtf8(ToLower(ToUtf16(content_type)));
  constexpr std::string_view kParameter = "charset=";
  const std::size_t at = lower.find(kParameter);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + kParameter.size();
  const std::size_t end = lower.find_first_of(" ;'\"\t", start);
  return CodePageOfCharsetName(
      std::string_view(lower).substr(start, end == std::string::npos ? end : end - start));
}

}  // namespace pellam::framework
