// The small URL toolkit of the HTML output stages and the web-page proxy:
// splitting a URL into scheme, host, port and path, building it again, and
// normalising a drive-letter bar written as "%7C" ("file:///C%7C/dir" names
// the same file as "file:///C|/dir").
//
// No input is rejected: a text without "://" is a URL without scheme, one
// without "/" after its scheme a URL without host. "." and ".." segments are
// not resolved and no other escape is decoded. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellam::chain {

struct URLParts {
  std::u16string scheme;  // without ":"; empty when the URL has none
  int32_t port = 80;
  bool port_given = false;
  std::u16string host;  // without the port
  std::u16string path;  // from the first "/" after the host, query and fragment included
};

// Splits after turning "%7C" and "%7c" into "|". A port that is not a number
// reads as its leading digits (none: 0); "host:" gives port 80, given.
URLParts SplitURL(std::u16string_view url);
// scheme "://" host [":" port] path; without a scheme, host and path only.
std::u16string BuildURL(const URLParts& parts);
// The text after the last "|", or the whole text without one.
std::u16string_view URLAfterLastBar(std::u16string_view text);
// The URL split, its host cut to the part after its last "|", built again.
std::u16string ResolveURL(std::u16string_view url);
void NormalizeURL(std::u16string& url);
std::u16string IntToWString(int32_t number);

}  // namespace pellam::chain
