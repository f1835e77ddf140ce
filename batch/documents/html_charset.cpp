/*
 * Scans the start of a page for meta tags and returns the first non-empty charset value. Tags are
 * found in a lower-case copy, and the value is cut from the original at the same offsets, so
 * lowering must not change the length.
 */
#include "batch/documents/html_charset.h"

#include <fstream>

#include "platform/text/char_class.h"

namespace pellam::batch {
namespace {

constexpr std::size_t kHeadBytes = 4096;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The value after "charset" at `at` in `tag` (its original case), up to a
// quote, blank, ";" or the end.
std::string ValueAfter(std::string_view tag, std::size_t at) {
  at += 7;  // "charset"
  while (at < tag.size() && IsBlank(tag[at])) ++at;
  // The word without "=" gives an empty value, and the caller goes on to its next occurrence in
  // the tag.
  if (at >= tag.size() || tag[at] != '=') return {};
  ++at;
  while (at < tag.size() && IsBlank(tag[at])) ++at;
  if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) ++at;
  std::size_t end = at;
  // The slash ends an unquoted value as in <meta charset=utf-8/>, which gives "utf-8".
  while (end < tag.size() && !IsBlank(tag[end]) && tag[end] != '"' && tag[end] != '\'' &&
         tag[end] != ';' && tag[end] != '/')
    ++end;
  return std::string(tag.substr(at, end - at));
}

}  // namespace

std::string FindHtmlCharset(std::string_view head) {
  const std::string lower = AsciiToLower(head);
  for (std::size_t meta = lower.find("<meta"); meta != std::string::npos;
       meta = lower.find("<meta", meta + 5)) {
    const std::size_t close = lower.find('>', meta);
    // A tag cut off by the end of the head is still searched.
    const std::size_t end = close == std::string::npos ? lower.size() : close;
    const std::string_view tag = std::string_view(lower).substr(meta, end - meta);
    for (std::size_t at = tag.find("charset"); at != std::string_view::npos;
         at = tag.find("charset", at + 7)) {
      std::string value = ValueAfter(std::string_view(head).substr(meta, end - meta), at);
      if (!value.empty()) return value;
    }
  }
  return {};
}

std::string ReadHtmlCharset(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(kHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Short files set the stream's fail state, but gcount still tells the bytes read; a missing file
  // leaves 0 and so an empty result.
  head.resize(static_cast<std::size_t>(in.gcount()));
  return FindHtmlCharset(head);
}

}  // namespace pellam::batch
