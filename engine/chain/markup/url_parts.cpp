/*
 * Splits a URL by plain text search and puts it together again. SplitURL decodes the bar escapes,
 * then takes off the scheme, the path and the port in that order, each step working on what the
 * one before left. ResolveURL is SplitURL, a cut of the host and BuildURL in a row. No step fails;
 * odd input just lands in another part.
 */
#include "engine/chain/markup/url_parts.h"

#include <limits>

#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

// The search goes on behind the inserted text, so a match formed by a replacement is not replaced
// again: "%%7C7C" becomes "%|7C". `from` must not be empty, since an empty text is found at every
// place and the loop would not end.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (size_t at = text.find(from); at != std::u16string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The decimal value of the text's leading digits after white space and a
// sign, as the C library's string-to-integer conversion reads it; saturates
// at the limits of the type.
int32_t LeadingInteger(std::u16string_view text) {
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = value * 10 + (text[at] - u'0');
    // Stopping here keeps the next multiplication far from overflow. The limit is one above the
    // largest int32_t so that "-2147483648" is still read exactly; the sign is applied before the
    // value is clamped.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

URLParts SplitURL(std::u16string_view url) {
  // The views below point into this copy, so the parts take strings of their own before it goes.
  std::u16string text(url);
  ReplaceAll(text, u"%7C", u"|");
  ReplaceAll(text, u"%7c", u"|");

  URLParts parts;
  std::u16string_view rest = text;
  const size_t separator = rest.find(u"://");
  const size_t query = rest.find(u'?');
  if (separator != std::u16string_view::npos &&
      (query == std::u16string_view::npos || query > separator)) {
    parts.scheme.assign(rest.substr(0, separator));
    rest.remove_prefix(separator + 3);
  }
  std::u16string_view host;
  if (const size_t slash = rest.find(u'/'); slash != std::u16string_view::npos) {
    host = rest.substr(0, slash);
    parts.path.assign(rest.substr(slash));
  } else {
    parts.path.assign(rest);
  }
  if (const size_t colon = host.find(u':'); colon != std::u16string_view::npos) {
    parts.port_given = true;
    // With nothing after the colon the port keeps its default of 80.
    if (colon + 1 < host.size()) parts.port = LeadingInteger(host.substr(colon + 1));
    host = host.substr(0, colon);
  }
  parts.host.assign(host);
  return parts;
}

std::u16string BuildURL(const URLParts& parts) {
  std::u16string url;
  if (!parts.scheme.empty()) {
    url += parts.scheme;
    url += u"://";
  }
  url += parts.host;
  if (parts.port_given) {
    url += u':';
    url += IntToWString(parts.port);
  }
  url += parts.path;
  return url;
}

std::u16string_view URLAfterLastBar(std::u16string_view text) {
  const size_t bar = text.rfind(u'|');
  return bar == std::u16string_view::npos ? text : text.substr(bar + 1);
}

std::u16string ResolveURL(std::u16string_view url) {
  URLParts parts = SplitURL(url);
  // The view points into parts.host itself, so it is copied to a new string before the host is
  // replaced.
  parts.host = std::u16string(URLAfterLastBar(parts.host));
  return BuildURL(parts);
}

void NormalizeURL(std::u16string& url) {
  url = ResolveURL(url);
}

std::u16string IntToWString(int32_t number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace pellam::chain
