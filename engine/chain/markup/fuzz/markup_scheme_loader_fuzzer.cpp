// libFuzzer target: the markup-scheme loader over any bytes must read what
// it can, report the rest to its sink and leave a table that answers
// look-ups; it never crashes, hangs or leaks. The input is the scheme text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"

namespace {

// Counts the reports and composes nothing, as a quiet client would.
class CountingSink final : public pellam::chain::MarkupSchemeErrorSink {
 public:
  void LogError(int, int, std::u16string_view, std::u16string_view) override { ++reports; }
  std::size_t reports = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
  pellam::chain::SGMLMarkupTags scheme;
  CountingSink sink;
  pellam::chain::MarkupSchemeLoader loader;
  loader.Read(scheme, "fuzz", input, &sink);
  // The table as the tokenizer and the reference filter ask it.
  (void)scheme.FindTagEntry(u"<P>");
  (void)scheme.IsMatchingEndTag(u"<A HREF=x>", u"</A>");
  (void)scheme.CanContain(u"<TABLE>", u"<TR>");
  (void)scheme.GetTranslateAttributes(u"<IMG ALT=x TITLE=y>");
  (void)scheme.FindLongestReferencePrefix(u"notin;");
  return 0;
}
