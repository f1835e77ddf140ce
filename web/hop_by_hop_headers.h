// The header lines that belong to one connection and are never passed on by
// the proxy: Connection, Keep-Alive, Proxy-Connection, Proxy-Authenticate,
// Proxy-Authorization, TE, Trailer(s), Upgrade, Transfer-Encoding (where the
// body is re-framed), and every name that the message's Connection header
// lists. Pure functions; any thread.
#pragma once

#include <functional>
#include <string>

#include "web/http_message.h"

namespace pellam::web {

// A filter for HttpMessage::HeadText that leaves out the hop-by-hop headers
// of `message` and the names in `also` (lower case).
std::function<bool(const std::string&)> HopByHopFilter(const HttpMessage& message,
                                                       std::vector<std::string> also = {},
                                                       bool keep_transfer_encoding = false);

}  // namespace pellam::web
