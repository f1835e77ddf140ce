// The text form of registry keys that the command-line tool exports and
// imports, and that tests use to compare registry contents.
//
//   Pellam Registry 1
//   [HKEY_CURRENT_USER\Software\Example]
//   @="default value"
//   "Text"="C:\\path with \"quotes\""
//   "Count"=dword:0000002a
//   "Big"=qword:000000010000002a
//   "Path"=expand:"%HOME%\\data"
//   "List"=multi:"one","two"
//   "Blob"=hex:01,02,ff
//   "Other"=hex(5):00,01
//   "Old"=-
//   [-HKEY_CURRENT_USER\Software\Obsolete]
//
// Values are kept byte-exact: a string value whose bytes are not one
// NUL-terminated string (or a list that is not a well-formed list) is written
// as hex(type). "[-key]" deletes a key with its subtree and "name"=- a value.
// Lines starting with ";" are comments. Any thread.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/registry/reg_value.h"
#include "platform/registry/registry.h"

namespace pellam {

class RegTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RootedPath {
  HKEY root = nullptr;
  std::u16string path;  // below the root, without leading or trailing separator
};

// Whether `path` ("A\B") is one or more names a key may have: none empty,
// none longer than 255 characters.
bool IsValidKeyPath(std::u16string_view path);

// "HKEY_CURRENT_USER\A\B" (or HKCU, HKLM, HKCR and their long names, any
// case) as its root and path. Nullopt for an unknown root, an empty name in
// the path ("A\\B") or a name longer than a key name may be.
std::optional<RootedPath> ParseRootedPath(std::u16string_view text);

// The key at `rooted_path` with its values and subtree, after the header line.
// Throws RegTextError when the key is missing or a name cannot be written.
std::string ExportRegText(std::u16string_view rooted_path);

// One value's line ("name"=data, without the newline). Throws RegTextError
// when the name cannot be written.
std::string FormatRegValue(const RegValue& value);

// Applies a text. The whole text is read before anything is written, so a
// text with an error changes nothing. Throws RegTextError naming the line,
// or naming the key when a write fails.
void ImportRegText(std::string_view text);

}  // namespace pellam
