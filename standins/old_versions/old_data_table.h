// The text table the old-file tool writes old files from (UTF-8, one entry a
// line, fields separated by TAB; empty lines and lines starting with "#"
// skipped): dictionaries "headword TAB reading TAB part-of-speech code TAB
// translation", example sentences and browser data "source TAB translation".
// Stateless; any thread.
#pragma once

#include <optional>
#include <string_view>

#include "standins/old_versions/old_data_file.h"

namespace pellam::standins {

// "ej", "je", "tm", "am"; none for another name.
std::optional<OldDataKind> OldDataKindNamed(std::string_view name);

// Raises OldDataError naming the first bad line.
OldDataFile ParseOldDataTable(OldDataKind kind, uint16_t version, std::string_view utf8);

}  // namespace pellam::standins
