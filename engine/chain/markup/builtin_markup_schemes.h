// The markup schemes built into the program: the text of the "HTMLMARKUP"
// scheme, generated at build time from the tables in
// scheme/make_html_markup.py. Read-only data; any thread.
#pragma once

#include <optional>
#include <string_view>

namespace pellam::chain {

// The bytes of the built-in scheme named `name` (matched ignoring case);
// nullopt when the program carries none of that name.
std::optional<std::string_view> FindBuiltinMarkupScheme(std::string_view name);

}  // namespace pellam::chain
