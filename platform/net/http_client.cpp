/*
 * Runs one HTTP exchange on a curl handle that the client keeps for its whole life. Send clears
 * the handle's options, sets them from the request, and lets curl call AppendHeader and
 * AppendBody, which fill the response while the transfer runs. Failures become exceptions only
 * after curl has returned, so none passes through curl's C code from Send's own checks.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/net/net_exception.h"
#include "platform/text/char_class.h"

namespace pellam {
namespace {

CURL* Handle(void* curl) {
  return static_cast<CURL*>(curl);
}

// The body and its cap; a piece past the cap stops the transfer.
struct BodySink {
  std::string* body;
  std::size_t limit;
  bool over = false;
};

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* out) {
  auto& sink = *static_cast<BodySink*>(out);
  const std::size_t n = size * count;
  // The body never grows past the limit, so the subtraction cannot wrap, while adding the sizes
  // could. With a limit of 10 and 8 bytes held, a piece of 3 exceeds the 2 left and none of it is
  // stored.
  if (n > sink.limit - sink.body->size()) {
    sink.over = true;
    return 0;  // curl ends the exchange with a write error
  }
  sink.body->append(data, n);
  return n;
}

// Keeps the header lines of the last response only (a proxy's or a
// "100 Continue" status line starts a new set).
std::size_t AppendHeader(char* data, std::size_t size, std::size_t count, void* out) {
  auto& headers = *static_cast<std::vector<std::pair<std::string, std::string>>*>(out);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();
  } else if (const auto colon = line.find(':'); colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    // When the value is blank the search gives npos, and erase then empties the string.
    value.erase(0, value.find_first_not_of(" \t"));
    headers.emplace_back(line.substr(0, colon), std::move(value));
  }
  // Curl takes any count other than the full one as an error, so the stripped line ending is
  // counted too.
  return size * count;
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (EqualsIgnoreAsciiCase(n, name)) return v;
  }
  return std::nullopt;
}

HttpClient::HttpClient(std::string proxy, std::chrono::milliseconds limit, std::size_t body_limit)
    : proxy_(std::move(proxy)), limit_(limit), body_limit_(body_limit) {
  // The flag is shared by all clients, so curl's global setup runs once even when several threads
  // construct their first client together.
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  curl_ = curl_easy_init();
  if (!curl_) throw std::bad_alloc();
}

HttpClient::~HttpClient() {
  curl_easy_cleanup(Handle(curl_));
}

HttpResponse HttpClient::Send(const HttpRequest& request) {
  CURL* curl = Handle(curl_);
  // Options of the previous request, such as its body or NOBODY, must not carry over. A reset
  // keeps open connections for reuse.
  curl_easy_reset(curl);
  HttpResponse response;
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limit_.count()));
  // An empty string turns proxies off explicitly; leaving the option unset would let curl take one
  // from the environment.
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy_.empty() ? "" : proxy_.c_str());
  if (proxy_.empty()) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  // CUSTOMREQUEST changes only the method word, so without NOBODY curl would wait for a body that
  // a HEAD answer does not have.
  if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (request.body) {
    // Curl keeps this pointer without copying; the request outlives the transfer. The explicit
    // size lets the body contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body->size()));
  }
  std::unique_ptr<curl_slist, SlistFree> headers;
  for (const std::string& h : request.headers) {
    curl_slist* grown = curl_slist_append(headers.get(), h.c_str());
    if (!grown) throw std::bad_alloc();
    // The grown list has the old one inside it, so ownership is released first; reset alone would
    // free nodes still in use. If appending fails, the old list is still owned and gets freed.
    headers.release();
    headers.reset(grown);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
  BodySink sink{&response.body, body_limit_};
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, AppendHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);
  const CURLcode rc = curl_easy_perform(curl);
  // Tested before the result code, because curl reports the stopped transfer merely as a write
  // error.
  if (sink.over) throw BodyTooLargeException("body over " + std::to_string(body_limit_) + " bytes");
  if (rc == CURLE_OPERATION_TIMEDOUT) throw TimeoutException(curl_easy_strerror(rc));
  if (rc != CURLE_OK) throw NetException(curl_easy_strerror(rc), 0);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace pellam
