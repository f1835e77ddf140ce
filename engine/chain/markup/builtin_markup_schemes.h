// The markup schemes built into the program: the text of the "HTMLMARKUP"
// scheme, generated at build time from the tables in
// scheme/make_html_markup.py, in the variant the program carries. The scheme
// texts are read-only data; the variant is chosen once at start, before any
// scheme is loaded, and read from any thread afterwards.
#pragma once

#include <optional>
#include <string_view>

namespace pellam::chain {

// Which "HTMLMARKUP" text a program carries.
enum class HtmlMarkupVariant {
  // The no-break space is preserved, B, BASEFONT and I are DONTCOPY and FONT
  // does not copy its FACE attribute.
  kWithCopyRules,
  // The same scheme without those rules.
  kWithoutCopyRules,
  // The program carries no built-in scheme.
  kNone,
};

// Chooses the variant FindBuiltinMarkupScheme answers (kWithCopyRules until
// then). Loaded schemes are cached: choose before the first load.
void SelectHtmlMarkupVariant(HtmlMarkupVariant variant);

// The bytes of the built-in scheme named `name` (matched ignoring case):
// "HTMLMARKUP", and "HTMLMARKUPJ" in the variant without copy rules; nullopt
// when the program carries none of that name.
std::optional<std::string_view> FindBuiltinMarkupScheme(std::string_view name);

}  // namespace pellam::chain
