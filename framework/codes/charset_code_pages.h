// The code page of a character-set name as an HTML file declares it (MIME
// and IANA names and the other names browsers use), for reading HTML
// sources. Names compare after lower-casing (Unicode, per UTF-16 unit);
// blanks and quotes are part of the name.
//
// The table is built once and only read: any thread.
#pragma once

#include <optional>
#include <string_view>

#include "platform/base/win_types.h"

namespace pellam::batch {

// The code page of `charset`; nullopt for a name not in the table.
std::optional<UINT> CodePageOfCharsetName(std::string_view charset);

}  // namespace pellam::batch
