/*
 * One template does the prefix test for both character widths, and MakeFileURL adds the file
 * prefix where that exact prefix is missing.
 */
#include "common/paths/file_url.h"

namespace pellam {
namespace {

template <typename Char>
bool StartsWith(const Char* text, const char* prefix) {
  if (text == nullptr || *text == 0) return false;
  for (; *prefix != '\0'; ++prefix, ++text) {
    // A text shorter than the prefix stops here: its NUL differs from the prefix character, so
    // nothing after the NUL is read.
    if (*text != static_cast<Char>(*prefix)) return false;
  }
  return true;
}

}  // namespace

bool IsFileURL(const char* text) {
  return StartsWith(text, "file:///");
}
bool IsFileURLW(const char16_t* text) {
  return StartsWith(text, "file:///");
}
bool IsBuiltinURL(const char* text) {
  return StartsWith(text, "builtin://");
}

std::string MakeFileURL(std::string_view text) {
  return text.starts_with("file:///") ? std::string(text) : "file:///" + std::string(text);
}
std::u16string MakeFileURL(std::u16string_view text) {
  return text.starts_with(u"file:///") ? std::u16string(text) : u"file:///" + std::u16string(text);
}

}  // namespace pellam
