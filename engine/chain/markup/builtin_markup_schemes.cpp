/*
 * Answers a look-up by scheme name with a view of generated read-only text, picked by a
 * process-wide atomic setting. The name must match first; the setting then decides which text it
 * stands for.
 */
#include "engine/chain/markup/builtin_markup_schemes.h"

#include <atomic>
#include <cstddef>

#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::chain {

// Defined in the generated html_markup_scheme.cpp.
extern const char kHtmlMarkupScheme[];
extern const std::size_t kHtmlMarkupSchemeSize;
extern const char kPlainHtmlMarkupScheme[];
extern const std::size_t kPlainHtmlMarkupSchemeSize;

namespace {

std::atomic<HtmlMarkupVariant> g_variant{HtmlMarkupVariant::kWithCopyRules};

}  // namespace

void SelectHtmlMarkupVariant(HtmlMarkupVariant variant) {
  g_variant.store(variant);
}

std::optional<std::string_view> FindBuiltinMarkupScheme(std::string_view name) {
  const std::u16string wide = ToUtf16(name);
  // Read once, so that the name test and the switch work on the same variant even if another
  // thread stores a new one in between.
  const HtmlMarkupVariant variant = g_variant.load();
  // The variant without copy rules also answers to "HTMLMARKUPJ" (the same
  // text under a second name, cached apart).
  if (!EqualsIgnoreCase(wide, u"HTMLMARKUP") &&
      !(variant == HtmlMarkupVariant::kWithoutCopyRules && EqualsIgnoreCase(wide, u"HTMLMARKUPJ"))) {
    return std::nullopt;
  }
  switch (variant) {
    case HtmlMarkupVariant::kWithCopyRules:
      return std::string_view(kHtmlMarkupScheme, kHtmlMarkupSchemeSize);
    case HtmlMarkupVariant::kWithoutCopyRules:
      return std::string_view(kPlainHtmlMarkupScheme, kPlainHtmlMarkupSchemeSize);
    // Even a matching name finds nothing here and ends at the nullopt below.
    case HtmlMarkupVariant::kNone:
      break;
  }
  return std::nullopt;
}

}  // namespace pellam::chain
