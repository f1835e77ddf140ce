// HttpConnection: one browser connection of the proxy, served on a thread
// of its own: it refuses a peer that another user owns before reading
// anything, reads one request (with time and size limits), streams its body
// to the origin, dispatches it by its command URL and answers (a CONNECT
// request gets a tunnel, ConnectTunnel); any failure
// becomes a status line and an error page when nothing was sent yet, or
// the end of the connection otherwise. The socket is closed on this thread.
// A peer whose owner cannot be found out is answered 503, never taken for
// another user.
//
// Translating commands on an HTML or plain-text page answer with the page
// translated in UTF-8 (whole, interlinear, or headings-and-anchors); a URL
// without a direction segment takes the pair used last.
//
// A page whose text ends within kWholePageUnits is translated by one
// synchronous call to the engine, whole or interlinear; a longer one
// streams through a run of the engine while it arrives.
//
// Threading: Run on the connection's own thread; Stop from any thread (it
// shuts the socket down, ends a running fetch and stops a running
// translation, so Run returns soon; a page translated by one call ends
// that call first).
// Not guaranteed: an answer to a request that arrives after Stop.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"
#include "web/command_url.h"
#include "web/connect_tunnel.h"
#include "web/connection_socket.h"
#include "web/http_message.h"
#include "web/simple_url_fetcher.h"

namespace pellam::web {

class TranslationRun;

struct ProxyLimits {
  std::chrono::milliseconds header{std::chrono::seconds(30)};  // the whole request head
  std::chrono::milliseconds send{std::chrono::seconds(60)};    // each send to the browser
  FetchLimits fetch;
  // A CONNECT tunnel silent both ways this long ends.
  std::chrono::milliseconds tunnel_idle{std::chrono::minutes(5)};
};

struct ConnectionContext {
  ProxyLimits limits;
  FetchContext fetch;
  uid_t allowed_uid = 0;  // the only user whose processes may connect
};

// The longest page text (UTF-16 units) translated by one call.
inline constexpr std::size_t kWholePageUnits = 32 * 1024;

// The mode of the page last served, shared by all connections ('E' at start).
std::uint32_t LastPageTranslation();

class HttpConnection {
 public:
  HttpConnection(UniqueFd fd, const ConnectionContext& context);

  void Run();
  void Stop();
  // Answers 503 at once without reading the request and closes the socket:
  // the proxy has as many connections as it serves. Never blocks.
  void RefuseBusy();

 private:
  void Road();
  void Dispatch(HttpMessage& request, RequestBody body);
  SimpleUrlFetcher& MakeFetcher(const HttpMessage& request, RequestBody body, bool reuse);
  HttpMessage ReadResponseHead(SimpleUrlFetcher& fetcher);
  bool Translatable(const HttpMessage& request, const HttpMessage& response) const;

  void ServeTranslatedPage(SimpleUrlFetcher& fetcher, const HttpMessage& request,
                           const HttpMessage& response, bool interlinear);
  void ServeHeadersAndAnchorsPage(SimpleUrlFetcher& fetcher, const HttpMessage& request,
                                  const HttpMessage& response);
  void SendTranslatedHead(const HttpMessage& response);
  void ServeToolbarPage(const HttpMessage& request);
  void ServePrivateResource(const HttpMessage& request);
  void RelayResponse(SimpleUrlFetcher& fetcher, const HttpMessage& response);
  void ServeUntranslatedPage(SimpleUrlFetcher& fetcher, const HttpMessage& response);
  void ServeRequestWithoutCommand(SimpleUrlFetcher& fetcher, const HttpMessage& request);
  bool ChooseInitialCommand(Command& command) const;
  void RedirectToCommand(SimpleUrlFetcher& fetcher, const HttpMessage& request,
                         const HttpMessage& response, Command command);

  void AnswerFailure();
  // A whole answer: status line, type, length, "Connection: close", body.
  void SendAnswer(int status, std::string_view type, std::string_view body);
  void SendErrorPage(int status, const std::string& page);

  const ConnectionContext& context_;
  ConnectionSocket socket_;
  ConnectTunnel tunnel_;
  HttpMessage request_;
  std::string direction_;
  std::string direction_segment_;  // as the URL had it ("Japanese_to_English-2|")
  long style_cookie_ = 0;
  bool html_ = false;
  std::mutex fetcher_mutex_;  // guards fetcher_ and run_ against Stop
  std::unique_ptr<SimpleUrlFetcher> fetcher_;
  TranslationRun* run_ = nullptr;  // the page's engine run while it lasts
};

}  // namespace pellam::web
