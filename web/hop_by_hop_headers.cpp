/*
 * The names to leave out are gathered once from a fixed set, the caller's extras and the message's
 * own Connection lines; the returned function then only searches that list.
 */
#include "web/hop_by_hop_headers.h"

#include <algorithm>
#include <sstream>

#include "platform/text/char_class.h"

namespace pellam::web {

std::function<bool(const std::string&)> HopByHopFilter(const HttpMessage& message,
                                                       std::vector<std::string> also,
                                                       bool keep_transfer_encoding) {
  std::vector<std::string> names = {"connection",         "keep-alive", "proxy-connection",
                                    "proxy-authenticate", "te",         "trailer",
                                    "trailers",           "upgrade",    "proxy-authorization"};
  if (!keep_transfer_encoding) names.push_back("transfer-encoding");
  names.insert(names.end(), also.begin(), also.end());
  // Names the Connection header lists are this hop's too.
  for (const auto& [name, value] : message.headers()) {
    if (!EqualsIgnoreAsciiCase(name, "connection")) continue;
    std::string token;
    std::istringstream list(value);
    while (std::getline(list, token, ',')) {
      // For an item of blanks the first erase clears it all and the second starts at npos + 1,
      // which is 0. "close, X-Foo ,," adds "close" and "x-foo".
      token.erase(0, token.find_first_not_of(" \t"));
      token.erase(token.find_last_not_of(" \t") + 1);
      if (!token.empty()) names.push_back(AsciiToLower(token));
    }
  }
  // The list moves into the closure, so the filter can outlive the message. The comparison is
  // exact, hence the lower-case argument.
  return [names = std::move(names)](const std::string& lower) {
    return std::find(names.begin(), names.end(), lower) != names.end();
  };
}

}  // namespace pellam::web
