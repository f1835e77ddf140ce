#include "engine/chain/markup/builtin_markup_schemes.h"

#include <cstddef>

#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::chain {

// Defined in the generated html_markup_scheme.cpp.
extern const char kHtmlMarkupScheme[];
extern const std::size_t kHtmlMarkupSchemeSize;

std::optional<std::string_view> FindBuiltinMarkupScheme(std::string_view name) {
  if (EqualsIgnoreCase(ToUtf16(name), u"HTMLMARKUP"))
    return std::string_view(kHtmlMarkupScheme, kHtmlMarkupSchemeSize);
  return std::nullopt;
}

}  // namespace pellam::chain
