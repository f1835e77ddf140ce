/*
 * The constructor settles where the response comes from and leaves either agent_, a running fetch,
 * or copy_, finished bytes; Read, KeepResponse and Abort branch on agent_. position_ belongs to
 * one fetcher, so that several can read the same agent, each at its own place. The destructor
 * stops a fetch only when its last reader leaves and the table does not hold it.
 */
#include "web/simple_url_fetcher.h"

#include <algorithm>

#include "platform/text/char_class.h"
#include "platform/text/utf.h"
#include "web/fetch_exceptions.h"
#include "web/hop_by_hop_headers.h"
#include "web/host_patterns.h"
#include "web/http_status_exception.h"
#include "web/page_cache_store.h"
#include "web/proxy_prefs.h"
#include "web/recent_responses.h"

namespace pellam::web {
namespace {

constexpr std::string_view kCacheMark = "P21WebTrans|";

// A host as sockets take it: an IPv6 literal without its brackets.
std::string ConnectableHost(const std::string& host) {
  // "[::1]" becomes "::1"; a bare "[]" is returned as it is.
  return host.size() > 2 && host.front() == '[' && host.back() == ']'
             ? host.substr(1, host.size() - 2)
             : host;
}

// The cache name in the request's target, when it names one.
std::optional<std::string> CacheNameOf(const HttpMessage& request) {
  std::string target = request.Target();
  // Bars escaped as %7C or %7c are restored first, since the mark contains one. The name ends at
  // the next bar or at the end of the target: "h/P21WebTrans%7Cabc%7Cx" gives "abc".
  for (auto at = target.find("%7"); at != std::string::npos; at = target.find("%7", at + 1)) {
    if (at + 2 < target.size() && (target[at + 2] == 'c' || target[at + 2] == 'C')) {
      target.replace(at, 3, "|");
    }
  }
  const auto mark = target.find(kCacheMark);
  if (mark == std::string::npos) return std::nullopt;
  const std::string rest = target.substr(mark + kCacheMark.size());
  return rest.substr(0, rest.find('|'));
}

}  // namespace

OriginRequest SimpleUrlFetcher::BuildOriginRequest(const HttpMessage& request, RequestBody body,
                                                   const FetchContext& context) {
  const std::string host = request.TargetHost();
  if (host.empty()) throw HttpStatusException(400, "no host in the request");
  OriginRequest out;
  const OuterProxySettings outer = ReadOuterProxySettings();
  const bool via_outer = outer.use && !HostMatchesPatternList(outer.exclude, host);
  std::string line = request.method() + " ";
  if (via_outer) {
    // An outer proxy on this machine with one of these ports would send the request straight back
    // here, again and again.
    if (IsLoopbackHost(outer.name) &&
        (static_cast<std::uint16_t>(outer.port) == static_cast<std::uint16_t>(outer.own_port) ||
         outer.port == context.own_port)) {
      throw FailedToConnectException(outer.name, "the outer proxy is this proxy");
    }
    out.host = outer.name;
    out.port = static_cast<std::uint16_t>(outer.port);
    line += "http://" + host;
    if (request.port() != 80) line += ":" + std::to_string(request.port());
  } else {
    out.host = ConnectableHost(host);
    out.port = static_cast<std::uint16_t>(request.port());
  }
  line += request.path() + " HTTP/1.0";
  // Host and Content-Length are written afresh below, so letting the browser's lines through would
  // send them twice.
  const auto skip =
      HopByHopFilter(request, {"accept-encoding", "content-length", "host", "expect"});
  out.head = line + "\r\n";
  // The target's authority, never the browser's Host line: that names the
  // proxy itself when the browser asked for a command URL of the proxy's
  // web-server form ("http://127.0.0.1:PORT/TranslatePage|host/path").
  const std::string target = request.Target();
  // Cutting the path's length off the end leaves host and port: "h:8080/a" with path "/a" gives
  // "h:8080".
  out.head += "Host: " + target.substr(0, target.size() - request.path().size()) + "\r\n";
  for (const auto& [name, value] : request.headers()) {
    if (!skip(AsciiToLower(name))) out.head += name + ": " + value + "\r\n";
  }
  // A zero length is sent only when the browser gave a Content-Length itself, so an empty POST
  // that declared one still declares it.
  if (body.length && (*body.length > 0 || request.HasHeader("content-length"))) {
    out.head += "Content-Length: " + std::to_string(*body.length) + "\r\n";
  }
  out.head += "Connection: close\r\n\r\n";
  out.body = std::move(body);
  return out;
}

SimpleUrlFetcher::SimpleUrlFetcher(const HttpMessage& request, RequestBody body, bool reuse,
                                   const FetchContext& context)
    : recent_(context.recent) {
  if (const auto name = CacheNameOf(request)) {
    // Having no cache at all counts as having lost the page.
    const auto page = context.cache ? context.cache->FindPage(ToUtf16(*name)) : std::nullopt;
    if (!page) throw PageNoLongerCachedException();
    // The page gets a response head of its own, so that readers can parse it like a fetched
    // response.
    copy_ = std::make_shared<const ResponseBytes>(
        "HTTP/1.1 200 OK\r\nContent-type: text/html;charset=utf-8\r\n\r\n" + ToUtf8(page->text));
    return;
  }
  // The key leaves the command segments out, so that a translation finds
  // the fetch of the same page made without a command.
  const std::string key = "http://" + request.Target();
  // A reused response returns before BuildOriginRequest, so the body is not sent and the checks
  // made there do not run.
  if (reuse && recent_) {
    if (auto kept = recent_->Take(key)) {
      agent_ = std::move(kept->agent);
      copy_ = std::move(kept->bytes);
      return;
    }
  }
  agent_ = FetchAgent::Start(key, BuildOriginRequest(request, std::move(body), context),
                             context.limits, recent_);
}

SimpleUrlFetcher::~SimpleUrlFetcher() {
  // RemoveReader comes first so that the count drops even when the table holds the agent. A held
  // fetch runs on without readers for the request that follows.
  if (agent_ && agent_->RemoveReader() == 0 && !(recent_ && recent_->Holds(agent_.get()))) {
    agent_->Abort();
  }
}

std::size_t SimpleUrlFetcher::Read(std::span<char> out) {
  std::size_t n;
  if (agent_) {
    n = agent_->Read(position_, out);
  } else {
    n = copy_->CopyOut(position_, out);
  }
  // When the agent raises, this line is not reached and the position stays where it was.
  position_ += n;
  return n;
}

void SimpleUrlFetcher::PutBack(std::size_t count) {
  // Only the position moves, and the next Read gets the same bytes again. It stops at the start:
  // 25 put back at position 10 gives 0.
  position_ -= std::min<std::uint64_t>(count, position_);
}

void SimpleUrlFetcher::KeepResponse(bool keep) {
  if (!agent_) return;
  // A response not kept (also one the table turned down) streams through.
  if (keep && recent_ && recent_->Offer(agent_)) return;
  // An agent in the table is not set streaming even when keep is false, because the next fetcher
  // to take it reads from position 0.
  if (!(recent_ && recent_->Holds(agent_.get()))) agent_->SetStreaming();
}

void SimpleUrlFetcher::Abort() {
  if (agent_) agent_->Abort();
}

}  // namespace pellam::web
