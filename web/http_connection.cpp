#include "web/http_connection.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <optional>

#include "framework/texts/ui_language_setting.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/net/net_exception.h"
#include "platform/fs/resources.h"
#include "platform/net/peer_owner.h"
#include "platform/text/char_class.h"
#include "framework/codes/charset_code_pages.h"
#include "platform/text/utf.h"
#include "web/buffered_socket_writer.h"
#include "web/connect_tunnel.h"
#include "web/engine_owner.h"
#include "web/error_pages.h"
#include "web/fetch_exceptions.h"
#include "web/hop_by_hop_headers.h"
#include "web/host_patterns.h"
#include "web/http_status_exception.h"
#include "web/options_applet.h"
#include "web/page_body_reader.h"
#include "web/page_decoder.h"
#include "web/page_translation.h"
#include "web/proxy_prefs.h"
#include "web/proxy_translation_sink.h"
#include "web/proxy_translation_source.h"
#include "web/toolbar_page.h"
#include "web/translation_run.h"

namespace pellam::web {
namespace {

std::atomic<std::uint32_t> g_last_page_translation{kModeUntranslated};

const char* ReasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 408:
      return "Request Timeout";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 414:
      return "URI Too Long";
    case 431:
      return "Request Header Fields Too Large";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "Internal Server Error";
  }
}

// A page for a request the proxy refuses itself (no error frame).
std::string RefusalPage(int status, const std::string& why) {
  return "<!DOCTYPE html>\r\n<html><head><meta charset=\"UTF-8\"><title>" + std::to_string(status) +
         " " + ReasonOf(status) + "</title></head><body><h2>" + std::to_string(status) + " " +
         ReasonOf(status) + "</h2><p>" + EscapeHtml(why) + "</p></body></html>\r\n";
}

// A Content-Length value: decimal digits only, within 64 bits.
std::optional<std::uint64_t> ParseLength(const std::string& text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The media type of a Content-Type value: the text before its first ";",
// without blanks around it, in lower case.
std::string MediaType(const HttpMessage& message) {
  const std::string type = message.Header("content-type");
  std::string_view media = std::string_view(type).substr(0, type.find(';'));
  while (!media.empty() && (media.front() == ' ' || media.front() == '\t')) media.remove_prefix(1);
  while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.remove_suffix(1);
  return AsciiToLower(media);
}

// The whole page translated by one synchronous call: a run costs some ten
// calls between the processes more (the engine's reads and queries of the
// source, sink and progress objects), each a round trip through the bus.
// Nothing when the call fails: the engine logged an error, which only a
// run shows with the page, or the engine is gone, which the run then finds.
std::optional<std::u16string> TranslateAtOnce(IDispatch* engine, const std::u16string& page) {
  ComPtr<ITranslationEngine3> translator;
  Bstr translation;
  if (FAILED(engine->QueryInterface(IID_ITranslationEngine3,
                                    reinterpret_cast<void**>(translator.GetAddressOf()))) ||
      FAILED(translator->Translate(Bstr(page).Get(), translation.Receive()))) {
    return std::nullopt;
  }
  return translation.str();
}

// The links a translated page is given: its own URL on the origin; the URL
// the browser asked for, in the proxy's web-server form (a browser refuses
// "|" in a host) with its direction segment, escaped; and, when the user
// wants it, the prefix that leads frames back through the proxy in the same
// mode. None for plain text, which has no BASE element.
PageLinks LinksOf(const HttpMessage& request, const HttpMessage& response,
                  std::uint16_t own_port, const std::string& direction_segment) {
  if (MediaType(response) != "text/html") return {};
  std::string command = request.CommandPrefix();
  const bool frame = StartsWithIgnoreAsciiCase(command, "f|");
  if (frame) command.erase(0, 2);
  command.insert(0, direction_segment);
  const std::string proxy = "127.0.0.1:" + std::to_string(own_port) + "/";
  PageLinks links;
  links.page_url = ToUtf16("http://" + request.Target());
  links.command_url = ToUtf16(
      "http://" + proxy + EscapePageUrl((frame ? "f|" : "") + command + request.Target()));
  if (ReadProxyEnabled()) links.frame_prefix = ToUtf16(proxy + "f|" + command);
  return links;
}

}  // namespace

std::uint32_t LastPageTranslation() {
  return g_last_page_translation.load(std::memory_order_relaxed);
}

HttpConnection::HttpConnection(UniqueFd fd, const ConnectionContext& context)
    : context_(context),
      socket_(std::move(fd), context.limits.send),
      tunnel_({context.limits.fetch.connect, context.limits.tunnel_idle, context.limits.send}) {}

void HttpConnection::Run() {
  // A failed look-up (no descriptor left for it, say) says nothing about the
  // peer: it is refused for now, never taken for another user's.
  const std::optional<uid_t> owner = PeerOwnerUid(socket_.fd());
  if (!owner) {
    SendErrorPage(503, RefusalPage(503, "The proxy cannot check who is asking now; try again."));
  } else if (*owner != context_.allowed_uid) {
    SendErrorPage(403, RefusalPage(403, "This proxy serves its own user only."));
  } else {
    try {
      Road();
    } catch (...) {
      AnswerFailure();
    }
  }
  {
    std::lock_guard lock(fetcher_mutex_);
    fetcher_.reset();
  }
  socket_.Close();
}

void HttpConnection::RefuseBusy() {
  // The page fits in the socket's send buffer, so the send never waits.
  SendErrorPage(503, RefusalPage(503, "The proxy has too many connections open; try again."));
  socket_.Close();
}

void HttpConnection::Stop() {
  socket_.Stop();
  tunnel_.Cancel();
  std::lock_guard lock(fetcher_mutex_);
  if (fetcher_) fetcher_->Abort();
  if (run_) run_->Stop();
}

void HttpConnection::Road() {
  const SteadyTime deadline = DeadlineAfter(context_.limits.header);
  std::string rest;
  try {
    rest = request_.Read([&](std::span<char> b) { return socket_.Receive(b, deadline); },
                         HttpMessage::Kind::kRequest);
  } catch (const TimeoutException&) {
    throw HttpStatusException(408, "the request head did not come in time");
  }
  if (request_.empty()) return;
  if (EqualsIgnoreAsciiCase(request_.method(), "CONNECT")) {
    tunnel_.Run(socket_, request_.url(), rest);
    return;
  }
  // A command URL of the proxy's web-server form that reaches it as a proxy
  // request (a browser that sends requests for loopback hosts through the
  // proxy too) names its target in its path, as when it comes directly.
  // A command URL of that form put behind another command (a frame source
  // that already led through the proxy) counts once: the inner one wins.
  if (IsLoopbackHost(request_.host()) && request_.port() == context_.fetch.own_port) {
    request_.TakeTargetFromPath();
    for (int nested = 0; nested < 4 && IsLoopbackHost(request_.TargetHost()) &&
                         request_.port() == context_.fetch.own_port &&
                         request_.path().find('|') != std::string::npos;
         ++nested) {
      request_.TakeTargetFromPath();
    }
  }
  RequestBody body;
  body.start = std::move(rest);
  if (request_.HasHeader("transfer-encoding")) {
    throw HttpStatusException(411, "a request body needs a Content-Length");
  }
  if (request_.HasHeader("content-length")) {
    body.length = ParseLength(request_.Header("content-length"));
    if (!body.length) throw HttpStatusException(400, "malformed Content-Length");
  } else if (AsciiToLower(request_.method()) == "post") {
    body.length = std::nullopt;  // until the browser ends its side
  }
  if (!body.length || *body.length > body.start.size()) {
    // A browser that waits for leave to send its body gets it here, since
    // the origin only sees HTTP/1.0.
    if (EqualsIgnoreAsciiCase(request_.Header("expect"), "100-continue") &&
        request_.version() != "HTTP/1.0") {
      socket_.SendInterim("HTTP/1.1 100 Continue\r\n\r\n");
    }
    body.source.reset(::dup(socket_.fd()));
    if (!body.source) throw NetException("dup", errno);
  }
  Dispatch(request_, std::move(body));
}

void HttpConnection::Dispatch(HttpMessage& request, RequestBody body) {
  const DirectionSegment direction = ParseDirection(request.host());
  if (!direction.segment.empty()) {
    request.RemoveText(direction.segment);
    direction_segment_ = direction.segment;
    direction_ = direction.direction;
    style_cookie_ = direction.style_cookie;
  }
  const Command command = CommandOf(request.host());
  switch (command) {
    case Command::kTranslatePage:
    case Command::kTranslateHeadingsAndAnchors:
    case Command::kTranslateInterlinear: {
      if (direction_.empty()) direction_ = ReadCurrentLanguagePair();
      SimpleUrlFetcher& fetcher = MakeFetcher(request, std::move(body), true);
      const HttpMessage response = ReadResponseHead(fetcher);
      if (!Translatable(request, response)) {
        fetcher.KeepResponse(false);
        RelayResponse(fetcher, response);
      } else if (command == Command::kTranslateHeadingsAndAnchors) {
        ServeHeadersAndAnchorsPage(fetcher, request, response);
      } else {
        ServeTranslatedPage(fetcher, request, response,
                            command == Command::kTranslateInterlinear);
      }
      return;
    }
    case Command::kUntranslated: {
      SimpleUrlFetcher& fetcher = MakeFetcher(request, std::move(body), false);
      ServeUntranslatedPage(fetcher, ReadResponseHead(fetcher));
      return;
    }
    case Command::kShowOptions: {
      // Only the toolbar page knows the token: no other page can start a
      // program through the proxy.
      HttpMessage rest = request;
      rest.RemoveFirstSegment();
      const std::string token = OptionsToken() + "|";
      if (!rest.host().starts_with(token)) {
        throw HttpStatusException(403, "The proxy's options open from its toolbar page only.");
      }
      rest.RemoveText(token);
      OpenOptionsApplet();
      Dispatch(rest, std::move(body));
      return;
    }
    case Command::kNone:
      break;
  }
  if (request.host().starts_with("prxy|")) {
    ServePrivateResource(request);
    return;
  }
  if (request.host().starts_with("hncmd|")) {
    ServeToolbarPage(request);
    return;
  }
  ServeRequestWithoutCommand(MakeFetcher(request, std::move(body), false), request);
}

SimpleUrlFetcher& HttpConnection::MakeFetcher(const HttpMessage& request, RequestBody body,
                                              bool reuse) {
  auto fetcher =
      std::make_unique<SimpleUrlFetcher>(request, std::move(body), reuse, context_.fetch);
  std::lock_guard lock(fetcher_mutex_);
  if (socket_.stopped()) fetcher->Abort();
  fetcher_ = std::move(fetcher);
  return *fetcher_;
}

HttpMessage HttpConnection::ReadResponseHead(SimpleUrlFetcher& fetcher) {
  HttpMessage response;
  const std::string rest = response.Read([&](std::span<char> b) { return fetcher.Read(b); },
                                         HttpMessage::Kind::kResponse);
  fetcher.PutBack(rest.size());
  return response;
}

bool HttpConnection::Translatable(const HttpMessage& request, const HttpMessage& response) const {
  const std::string type = MediaType(response);
  if (type != "text/html" && type != "text/plain") return false;
  // A compressed body cannot be read as text.
  const std::string coding = AsciiToLower(response.Header("content-encoding"));
  if (!coding.empty() && coding != "identity") return false;
  return !HostMatchesPatternList(ReadTranslationExcludeList(), request.TargetHost());
}

void HttpConnection::SendTranslatedHead(const HttpMessage& response) {
  HttpMessage head = response;
  // The body goes out in UTF-8, unframed: its end is the end of the connection.
  head.RemoveHeader("content-length");
  head.SetHeader("content-type", MediaType(response) + "; charset=UTF-8");
  std::string text = head.HeadText(HopByHopFilter(head));
  text.insert(text.size() - 2, "Connection: close\r\n");
  socket_.Send(text);
}

void HttpConnection::ServeTranslatedPage(SimpleUrlFetcher& fetcher, const HttpMessage& request,
                                         const HttpMessage& response, bool interlinear) {
  EngineLease engine = AcquireTranslationEngine(direction_, style_cookie_);
  g_last_page_translation.store(interlinear ? kModeInterlinear : kModeWholePage,
                                std::memory_order_relaxed);
  PageBodyReader body([&](std::span<char> b) { return fetcher.Read(b); }, response);
  PageDecoder decoder(body, framework::CodePageOfContentType(response.Header("content-type")));
  const auto source = MakeComObject<ProxyTranslationSource>(decoder);
  // A page that ends within kWholePageUnits goes to the engine in one call;
  // a longer one, or one the call fails for, goes through a run, which
  // also gives the engine's logged errors.
  if (source->ReadAhead(kWholePageUnits)) {
    if (std::optional<std::u16string> translation =
            TranslateAtOnce(engine.engine().Get(), source->ahead())) {
      SendTranslatedHead(response);
      const PageLinks links =
          LinksOf(request, response, context_.fetch.own_port, direction_segment_);
      if (interlinear) {
        WriteInterlinearText(source->ahead(), std::move(*translation), engine.target_language(),
                             socket_, links);
      } else {
        WriteTranslatedText(std::move(*translation), socket_, links);
      }
      return;
    }
  }
  // After the run: a read the engine server may still be in (it left, or
  // did not stop) is ended, and the source lets the decoder go.
  struct Release {
    SimpleUrlFetcher& fetcher;
    ProxyTranslationSource& source;
    bool finished = false;
    ~Release() {
      if (!finished) fetcher.Abort();
      source.Detach();
    }
  } release{fetcher, *source};
  const auto sink = MakeComObject<ProxyTranslationSink>();
  if (interlinear) source->KeepCopy(sink->ready());
  TranslationRun run(engine.engine().Get(), source.Get(), sink);
  {
    std::lock_guard lock(fetcher_mutex_);
    run_ = &run;
    if (socket_.stopped()) run.Stop();
  }
  struct Unregister {
    HttpConnection& connection;
    ~Unregister() {
      std::lock_guard lock(connection.fetcher_mutex_);
      connection.run_ = nullptr;
    }
  } unregister{*this};
  SendTranslatedHead(response);
  const PageLinks links = LinksOf(request, response, context_.fetch.own_port, direction_segment_);
  if (interlinear) {
    WriteInterlinearPage(run, *source, engine.target_language(), socket_, links);
  } else {
    WriteTranslatedPage(run, socket_, links);
  }
  release.finished = run.finished();
  if (!release.finished) engine.Discard();
}

void HttpConnection::ServeHeadersAndAnchorsPage(SimpleUrlFetcher& fetcher,
                                                const HttpMessage& request,
                                                const HttpMessage& response) {
  const EngineLease engine = AcquireTranslationEngine(direction_, style_cookie_);
  g_last_page_translation.store(kModeHeadsAndAnchors, std::memory_order_relaxed);
  PageBodyReader body([&](std::span<char> b) { return fetcher.Read(b); }, response);
  PageDecoder decoder(body, framework::CodePageOfContentType(response.Header("content-type")));
  SendTranslatedHead(response);
  WriteHeadingsAndAnchorsPage(decoder, engine.engine(), socket_, LinksOf(request, response, context_.fetch.own_port, direction_segment_));
}

void HttpConnection::RelayResponse(SimpleUrlFetcher& fetcher, const HttpMessage& response) {
  std::string head = response.HeadText(HopByHopFilter(response, {}, true));
  head.insert(head.size() - 2, "Connection: close\r\n");
  socket_.Send(head);
  const auto length = ParseLength(response.Header("content-length"));
  std::uint64_t total = 0;
  std::string block(32 * 1024, '\0');
  while (!length || total < *length) {
    std::size_t n = fetcher.Read(block);
    if (n == 0) break;
    if (length) n = static_cast<std::size_t>(std::min<std::uint64_t>(n, *length - total));
    socket_.Send(std::string_view(block.data(), n));
    total += n;
  }
}

void HttpConnection::ServeUntranslatedPage(SimpleUrlFetcher& fetcher, const HttpMessage& response) {
  if (MediaType(response) == "text/html") {
    g_last_page_translation.store(kModeUntranslated, std::memory_order_relaxed);
  }
  fetcher.KeepResponse(response.status() == "200" && html_);
  RelayResponse(fetcher, response);
}

void HttpConnection::ServeRequestWithoutCommand(SimpleUrlFetcher& fetcher,
                                                const HttpMessage& request) {
  const HttpMessage response = ReadResponseHead(fetcher);
  html_ = MediaType(response) == "text/html";
  Command command;
  if (html_ && ChooseInitialCommand(command)) {
    RedirectToCommand(fetcher, request, response, command);
  } else {
    ServeUntranslatedPage(fetcher, response);
  }
}

bool HttpConnection::ChooseInitialCommand(Command& command) const {
  const std::uint32_t mode = ReadInitialPageTranslation();
  const std::uint32_t last = LastPageTranslation();
  auto is = [&](std::uint32_t wanted) {
    return mode == wanted || (mode == kModeLast && last == wanted);
  };
  if (is(kModeWholePage)) {
    command = Command::kTranslatePage;
  } else if (is(kModeInterlinear)) {
    command = Command::kTranslateInterlinear;
  } else if (is(kModeHeadsAndAnchors)) {
    command = Command::kTranslateHeadingsAndAnchors;
  } else {
    return false;
  }
  return true;
}

void HttpConnection::RedirectToCommand(SimpleUrlFetcher& fetcher, const HttpMessage& request,
                                       const HttpMessage& response, Command command) {
  fetcher.KeepResponse(response.status() == "200");
  BufferedSocketWriter writer(socket_);
  writer.Write("HTTP/1.0 302 Moved Temporarily\r\n");
  writer.Header("location",
                FollowableCommandUrl(context_.fetch.own_port, command, request.Target()));
  writer.Header("connection", "close");
  writer.Write("\r\n");
  writer.Flush();
}

void HttpConnection::ServeToolbarPage(const HttpMessage& request) {
  ToolbarInfo info;
  info.new_window = request.Header("user-agent").find("Netscape6") != std::string::npos;
  info.target = request.Target();
  info.prefix = request.CommandPrefix();
  info.proxy = "127.0.0.1:" + std::to_string(context_.fetch.own_port);
  info.options_token = OptionsToken();
  info.home_host = ReadHomeHost();
  info.language = framework::GetUiLanguageSetting().GetIndex();
  SendAnswer(200, "text/html; charset=UTF-8", BuildToolbarPage(info));
}

void HttpConnection::ServePrivateResource(const HttpMessage& request) {
  std::string name = request.TargetHost();
  name = name.substr(0, name.rfind('.'));
  if (name.empty()) {
    SendAnswer(400, "text/plain", "BAD PRIVATE URL\r\n");
    return;
  }
  // A missing image is no error: the browser shows the alt text.
  constexpr WORD kRawData = 10;
  const std::u16string resource = ToUtf16(name);
  const auto bytes = FindResourceBytes(kRawData, std::u16string_view(resource));
  SendAnswer(200, "image/gif",
             bytes ? std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())
                   : std::string_view());
}

void HttpConnection::AnswerFailure() {
  const int language = framework::GetUiLanguageSetting().GetIndex();
  try {
    throw;
  } catch (const BrowserSocketException&) {
    // Nothing more can reach the browser.
  } catch (const HttpStatusException& e) {
    SendErrorPage(e.status(), RefusalPage(e.status(), e.what()));
  } catch (const FailedToConnectException&) {
    SendErrorPage(502, ErrorPageText(ErrorPage::kConnectionTimedOut, language));
  } catch (const TimeoutException&) {
    SendErrorPage(504, ErrorPageText(ErrorPage::kConnectionTimedOut, language));
  } catch (const ConnectException&) {
    SendErrorPage(502, ErrorPageText(ErrorPage::kConnectionTimedOut, language));
  } catch (const CannotStartEngineException&) {
    SendErrorPage(500, ErrorPageText(ErrorPage::kEngineStartFailed, language));
  } catch (const ExceptionFromEngine& e) {
    SendErrorPage(500, ErrorPageText(ErrorPage::kEngineError, language, ToUtf8(e.text())));
  } catch (const MalformedBodyException&) {
    SendErrorPage(502, ErrorPageText(ErrorPage::kConnectionTimedOut, language));
  } catch (const PageNoLongerCachedException&) {
    SendErrorPage(410, ErrorPageText(ErrorPage::kPageNoLongerCached, language));
  } catch (...) {
    SendErrorPage(500, ErrorPageText(ErrorPage::kGeneralError, language));
  }
}

void HttpConnection::SendAnswer(int status, std::string_view type, std::string_view body) {
  BufferedSocketWriter writer(socket_);
  writer.Write("HTTP/1.0 " + std::to_string(status) + " " + ReasonOf(status) + "\r\n");
  writer.Header("content-type", type);
  writer.Header("content-length", std::to_string(body.size()));
  writer.Header("connection", "close");
  writer.Write("\r\n");
  writer.Write(body);
  writer.Flush();
}

void HttpConnection::SendErrorPage(int status, const std::string& page) {
  // Once part of an answer went out, a status line can no longer follow.
  if (socket_.sent_any() || socket_.stopped()) return;
  try {
    SendAnswer(status, "text/html; charset=UTF-8", page);
  } catch (...) {
    // The browser went away.
  }
}

}  // namespace pellam::web
