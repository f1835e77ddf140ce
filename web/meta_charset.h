// The character set a page names in a META element (HTTP-EQUIV
// "Content-Type" with a charset in CONTENT), looked for in the bytes of a
// page that have arrived so far, and the parser of one tag's text it uses.
// A META element with a charset attribute of its own is not read.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace pellam::web {

// One tag's text split into its upper-case name and its attributes, upper-
// case names to values as written (quotes included); the first of two
// attributes of one name wins. A tag without attributes keeps its ">" in
// the name.
struct ParsedMarkupTag {
  std::string name;
  std::map<std::string, std::string> attributes;
};
ParsedMarkupTag ParseMarkupTag(std::string_view tag);

// The code page named by the first META element of `bytes` that declares a
// known one. When there is none, `usable` becomes the count of leading
// bytes that hold no unfinished tag (bytes up to a "<" without its ">" wait
// for more); it is untouched when one is found.
std::optional<UINT> FindMetaCharset(std::string_view bytes, std::size_t& usable);

}  // namespace pellam::web
