// HttpMessage: one HTTP request or response head as the proxy reads it: the
// first line split in three (method, URL, version; for a response: protocol,
// status code, reason), the header lines in the order received, and the
// host field, path and port of the URL. The host field keeps the proxy's
// command segments ("TranslatePage|host"). Header names are looked up
// ignoring case; with repeated names the first value answers a look-up, but
// every line is kept and written again (several Set-Cookie lines survive).
//
// Reading stops at the blank line and hands back the bytes read past it.
// Limits: a first line over 8 KiB is refused with 414 (a request) and a
// header block over 64 KiB with 431; a response head over those limits, or
// one that ends before its blank line, is refused with 502. Conflicting
// Content-Length lines and a malformed port or IPv6 literal are refused
// with 400. An IPv6 literal host keeps its brackets ("[::1]"), as URLs and
// Host headers write it.
//
// Threading: one thread per message. Not guaranteed: folded header lines
// (obsolete continuation lines are kept as lines without a name and dropped).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellam::web {

class HttpMessage {
 public:
  enum class Kind { kRequest, kResponse };
  // Reads into the buffer; 0 at the end of the stream. Raises on failure.
  using Reader = std::function<std::size_t(std::span<char>)>;

  static constexpr std::size_t kMaxFirstLine = 8 * 1024;
  static constexpr std::size_t kMaxHeaderBlock = 64 * 1024;

  // Reads a head; returns the bytes after its blank line. Raises
  // HttpStatusException as above. A request stream that ends before any
  // byte gives an empty message (the browser went away).
  std::string Read(const Reader& reader, Kind kind);

  bool empty() const { return first_line_.empty(); }
  const std::string& first_line() const { return first_line_; }
  const std::string& method() const { return method_; }
  const std::string& url() const { return url_; }
  const std::string& version() const { return version_; }
  const std::string& host() const { return host_; }
  const std::string& path() const { return path_; }
  int port() const { return port_; }
  // The status code of a response ("200").
  const std::string& status() const { return url_; }

  // The first value of that header, "" when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // Adds the line unless a header of that name exists.
  void AddHeader(std::string_view name, std::string_view value);
  // Removes every line of that name.
  void RemoveHeader(std::string_view name);
  void SetHeader(std::string_view name, std::string_view value);
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

  // host[:port]path, the port only when it is not 80.
  std::string HostAndPortWithPath() const;
  std::string FullUrl() const { return "http://" + HostAndPortWithPath(); }
  // The host field after its last "|"; the command prefix up to and with it.
  std::string TargetHost() const;
  std::string CommandPrefix() const;
  std::string Target() const;
  // Removes the first occurrence of `text` from the host field, the first
  // line and the URL.
  void RemoveText(std::string_view text);
  // Removes the command prefix's first "|"-terminated segment.
  void RemoveFirstSegment();
  // Reads the path as the whole URL, as the proxy serves it as a web server
  // ("/TranslatePage|host/path"): for a request addressed to the proxy
  // itself. Raises HttpStatusException (400) for a malformed port.
  void TakeTargetFromPath();

  // The head as text: the first line, each header line (names as received,
  // added ones written with capitals), the blank line. Headers whose
  // lower-case names `skip` answers true for are left out.
  std::string HeadText(const std::function<bool(const std::string&)>& skip = {}) const;

  // Splits a URL in the proxy's way (Url split); public for the dispatcher.
  struct UrlParts {
    std::string host;
    std::string path;
    int port = 80;
    bool port_valid = true;
  };
  static UrlParts SplitUrl(std::string url);

 private:
  void ProcessFirstLine(const std::string& line);
  void ProcessHeaderLine(const std::string& line, Kind kind);
  void SetTarget(UrlParts parts, bool check);

  std::string first_line_, method_, url_, version_, host_, path_;
  int port_ = 80;
  std::vector<std::pair<std::string, std::string>> headers_;  // name as received, value
};

// "127.0.0.1", "localhost" (any case), "::1" or "[::1]".
bool IsLoopbackHost(std::string_view host);

}  // namespace pellam::web
