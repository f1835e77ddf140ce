// The code page of a character-set name as an HTML page or an HTTP header
// declares it (MIME and IANA names and the other names browsers use), the
// name of a code page back, and the "charset=" parameter of a Content-Type
// value. Names compare after lower-casing (Unicode, per UTF-16 unit); blanks
// and quotes are part of the name.
//
// The table is built once and only read: any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace pellam::framework {

// The code page of `charset`; nullopt for a name not in the table.
std::optional<UINT> CodePageOfCharsetName(std::string_view charset);

// The alphabetically first name of `code_page` in the table (many names
// share a code page); empty when the table names it nowhere.
std::string CharsetNameOfCodePage(UINT code_page);

// The code page a Content-Type value (or a META element's CONTENT) names in
// its "charset=" parameter, found ignoring case; the name ends at a blank,
// ";", a quotation mark or a tab. nullopt without the parameter or for a
// name not in the table.
std::optional<UINT> CodePageOfContentType(std::string_view content_type);

}  // namespace pellam::framework
