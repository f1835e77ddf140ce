/*
 * Searches raw page bytes for the code page that a META element declares. FindMetaCharset cuts out
 * one tag at a time, drops it by length and name before the dearer parse, and otherwise hands it
 * to ParseMarkupTag, whose upper-case keys make the attribute lookups plain map searches. A tag
 * that fails a check sends the scan on to the next one. Nothing is kept between calls, so each
 * scan starts at the first byte it is given.
 */
#include "web/meta_charset.h"

#include "framework/codes/charset_code_pages.h"
#include "platform/text/char_class.h"

namespace pellam::web {
namespace {

// ASCII white space; bytes of 0x80 and above never count.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Returns text.size() when only blanks are left, so callers test the index before reading there.
std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// Whether an HTTP-EQUIV value names Content-Type, bare or in double quotes.
bool NamesContentType(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return EqualsIgnoreAsciiCase(value, "Content-Type");
}

}  // namespace

ParsedMarkupTag ParseMarkupTag(std::string_view tag) {
  ParsedMarkupTag parsed;
  std::size_t at = SkipBlanks(tag, 0);
  if (at < tag.size() && tag[at] == '<') ++at;
  const std::size_t name_start = at;
  while (at < tag.size() && !IsBlank(tag[at])) ++at;
  parsed.name = Upper(tag.substr(name_start, at - name_start));
  at = SkipBlanks(tag, at);
  // For "<meta content=a>" the value "a" ends at the ">"; one character is then left, and the loop
  // ends.
  while (at < tag.size()) {
    const std::size_t stop = tag.find_first_of("= \t\r\n\f\v", at);
    if (stop == std::string_view::npos) {
      // A bare word at the end: the rest without the closing ">".
      if (tag.size() - at <= 1) break;
      const std::string_view name = tag.substr(at, tag.size() - at - 1);
      if (name.front() != '>') parsed.attributes.emplace(Upper(name), std::string());
      break;
    }
    const std::string name = Upper(tag.substr(at, stop - at));
    at = SkipBlanks(tag, stop);
    if (at < tag.size() && tag[at] == '=') ++at;
    at = SkipBlanks(tag, at);
    if (at >= tag.size()) {
      parsed.attributes.emplace(name, std::string());
      break;
    }
    std::size_t end;
    if (tag[at] == '"' || tag[at] == '\'') {
      // An unclosed quote takes the rest of the tag; otherwise end lies just past the closing
      // quote, so both quotes stay in the value.
      end = tag.find(tag[at], at + 1);
      end = end == std::string_view::npos ? tag.size() : end + 1;
    } else {
      end = tag.find_first_of(" \t\r\n\f\v>", at);
      if (end == std::string_view::npos) end = tag.size();
    }
    parsed.attributes.emplace(name, std::string(tag.substr(at, end - at)));
    at = SkipBlanks(tag, end);
  }
  return parsed;
}

std::optional<UINT> FindMetaCharset(std::string_view bytes, std::size_t& usable) {
  // Shorter tags cannot hold a META element that names a charset.
  constexpr std::size_t kShortestMeta = 50;
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = bytes.find('<', at);
    if (open == std::string_view::npos) {
      usable = bytes.size();
      return std::nullopt;
    }
    const std::size_t close = bytes.find('>', open);
    // In "<p>ab<me" the second "<" has no end yet, so usable becomes 5.
    if (close == std::string_view::npos) {
      usable = open;
      return std::nullopt;
    }
    at = close + 1;
    const std::string_view tag = bytes.substr(open, close - open + 1);
    // Both angle brackets count towards the length: a tag of 50 bytes is dropped, one of 51 goes
    // on.
    if (tag.size() <= kShortestMeta || !EqualsIgnoreAsciiCase(tag.substr(1, 4), "meta")) continue;
    const ParsedMarkupTag parsed = ParseMarkupTag(tag);
    const auto equiv = parsed.attributes.find("HTTP-EQUIV");
    const auto content = parsed.attributes.find("CONTENT");
    if (equiv == parsed.attributes.end() || !NamesContentType(equiv->second) ||
        content == parsed.attributes.end() || content->second.empty()) {
      continue;
    }
    // An unknown charset does not end the search; a later META may still name a known one.
    if (const std::optional<UINT> page = framework::CodePageOfContentType(content->second)) {
      return page;
    }
  }
}

}  // namespace pellam::web
