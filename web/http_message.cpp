/*
 * Reads an HTTP head from a byte stream, keeps it as a first line plus an ordered header list, and
 * writes it back as text. Read cuts the stream into lines: the first goes to ProcessFirstLine,
 * later ones to ProcessHeaderLine, and the blank line ends the head. SplitUrl holds no state and
 * serves both the first line and TakeTargetFromPath; SetTarget stores its result. The first line,
 * the URL and the host field are separate copies, so RemoveText edits all three.
 */
#include "web/http_message.h"

#include <algorithm>
#include <charconv>

#include "platform/text/char_class.h"
#include "web/http_status_exception.h"

namespace pellam::web {
namespace {

constexpr std::string_view kWhite = " \t";

std::string TrimLeft(std::string_view text) {
  const auto start = text.find_first_not_of(kWhite);
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

std::string TrimRight(std::string_view text) {
  const auto end = text.find_last_not_of(kWhite);
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// The search resumes behind each match, so inserted text is not scanned again. An empty `from`
// would match without advancing and loop forever.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos;
       at = hit + from.size()) {
    out.append(text.substr(at, hit - at));
    out.append(to);
  }
  out.append(text.substr(at));
  return out;
}

void EraseFirst(std::string& text, std::string_view part) {
  if (const auto at = text.find(part); at != std::string::npos) text.erase(at, part.size());
}

// "content-type" -> "Content-Type".
std::string Capitalised(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    upper = c == '-';
  }
  return out;
}

}  // namespace

std::string HttpMessage::Read(const Reader& reader, Kind kind) {
  const bool request = kind == Kind::kRequest;
  // Always throws. A response failure becomes 502 whatever status is passed, because the origin
  // sent the bad head and not the browser.
  auto refuse = [&](int request_status, const char* what) -> void {
    throw HttpStatusException(request ? request_status : 502, what);
  };
  std::string line;
  std::size_t total = 0;
  bool first = true;
  char block[8192];
  for (;;) {
    const std::size_t n = reader(block);
    if (n == 0) {
      if (request && total == 0) return {};
      refuse(400, "the head ended before its blank line");
    }
    total += n;
    if (total > kMaxHeaderBlock + sizeof block) refuse(431, "header block too large");
    for (std::size_t i = 0; i < n; ++i) {
      const char c = block[i];
      // Dropping every CR lets both CRLF and a bare LF end a line.
      if (c == '\r') continue;
      if (c != '\n') {
        line.push_back(c);
        // Checked for each character, so an endless first line is refused before its line end
        // arrives.
        if (first && line.size() > kMaxFirstLine) refuse(414, "first line too long");
        continue;
      }
      if (first) {
        if (line.empty()) continue;  // stray line ends before a request are allowed
        ProcessFirstLine(line);
        first = false;
      } else if (line.empty()) {
        // The total includes body bytes that came in the same block, so they are subtracted first:
        // 70000 bytes read with 6000 behind the blank line count as 64000, within the limit of
        // 65536.
        if (total - (n - i - 1) > kMaxHeaderBlock) refuse(431, "header block too large");
        // ProcessFirstLine returns early on a line without a space and leaves method and URL
        // empty; that is refused here, once the head is complete.
        if (request && (method_.empty() || url_.empty())) refuse(400, "malformed request line");
        if (!request && first_line_.rfind("HTTP/", 0) != 0) refuse(502, "malformed status line");
        return std::string(block + i + 1, n - i - 1);
      } else {
        ProcessHeaderLine(line, kind);
      }
      line.clear();
    }
    if (total > kMaxHeaderBlock) refuse(431, "header block too large");
  }
}

void HttpMessage::ProcessFirstLine(const std::string& line) {
  first_line_ = line;
  const auto space = line.find(' ');
  if (space == std::string::npos) return;
  method_ = line.substr(0, space);
  std::string rest = TrimLeft(std::string_view(line).substr(space + 1));
  // Dropping one slash turns "/TranslatePage|host/path" into a URL whose host field is
  // "TranslatePage|host".
  if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  const auto second = rest.find(' ');
  if (second == std::string::npos) {
    url_ = TrimRight(rest);
  } else {
    url_ = rest.substr(0, second);
    version_ = TrimLeft(std::string_view(rest).substr(second + 1));
  }
  // A status line ("HTTP/1.1 200 OK") has no target to check.
  SetTarget(SplitUrl(url_), method_.rfind("HTTP/", 0) != 0);
}

void HttpMessage::SetTarget(UrlParts parts, bool check) {
  // Throws before anything is assigned, so a refused target leaves host, path and port as they
  // were.
  if (!parts.port_valid && check) throw HttpStatusException(400, "malformed host or port");
  host_ = std::move(parts.host);
  path_ = std::move(parts.path);
  port_ = parts.port;
}

void HttpMessage::TakeTargetFromPath() {
  const std::string path = path_;
  url_ = path.substr(path.starts_with('/') ? 1 : 0);
  SetTarget(SplitUrl(url_), true);
}

void HttpMessage::ProcessHeaderLine(const std::string& line, Kind kind) {
  const auto colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return;
  std::string name = line.substr(0, colon);
  std::string value = TrimLeft(std::string_view(line).substr(colon + 1));
  // Comparing with the first value is enough, since a differing line throws and those kept all
  // agree. Two different lengths would leave the end of the body ambiguous.
  if (kind == Kind::kRequest && EqualsIgnoreAsciiCase(name, "content-length") && HasHeader(name) &&
      Header(name) != TrimRight(value)) {
    throw HttpStatusException(400, "conflicting Content-Length");
  }
  // Trailing blanks stay in the stored value, so HeadText writes them as received; Header trims
  // them on look-up.
  headers_.emplace_back(std::move(name), std::move(value));
}

HttpMessage::UrlParts HttpMessage::SplitUrl(std::string url) {
  // Command segments are found by a plain "|", so its escaped form has to be undone before the
  // split.
  url = ReplaceAll(ReplaceAll(url, "%7C", "|"), "%7c", "|");
  UrlParts parts;
  std::size_t rest = 0;
  const auto scheme_end = url.find("://");
  const auto first_slash = url.find('/');
  if (scheme_end != std::string::npos && first_slash >= scheme_end) rest = scheme_end + 3;
  const auto slash = url.find('/', rest);
  // Without a slash the whole rest becomes the path and the host stays empty, as for the status
  // code "200".
  if (slash == std::string::npos) {
    parts.path = url.substr(rest);
  } else {
    parts.host = url.substr(rest, slash - rest);
    parts.path = url.substr(slash);
  }
  // The port follows the target host, after the command segments and, for
  // an IPv6 literal, after its brackets (which the host keeps).
  const auto bar = parts.host.rfind('|');
  const std::size_t target = bar == std::string::npos ? 0 : bar + 1;
  std::size_t after_host = target;
  // A host field ending in "|" puts `target` at its size; compare then sees an empty string and
  // does not throw.
  if (parts.host.compare(target, 1, "[") == 0) {
    const auto close = parts.host.find(']', target);
    if (close == std::string::npos) {
      parts.port_valid = false;
      return parts;
    }
    after_host = close + 1;
    if (after_host < parts.host.size() && parts.host[after_host] != ':') {
      parts.port_valid = false;
      return parts;
    }
  }
  // In "TranslatePage|[::1]:8080" the bar is at 13 and the bracket closes at 18, so the search
  // starts at 19 and skips the colons inside the address.
  if (const auto colon = parts.host.find(':', after_host); colon != std::string::npos) {
    const std::string digits = parts.host.substr(colon + 1);
    parts.host.erase(colon);
    // "host:" with nothing behind the colon keeps the default 80. Otherwise the digits must be
    // used up entirely, so "80a", "0" and "65536" are all invalid.
    if (!digits.empty()) {
      int port = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
      if (error != std::errc() || end != digits.data() + digits.size() || port <= 0 ||
          port > 65535) {
        parts.port_valid = false;
      } else {
        parts.port = port;
      }
    }
  }
  return parts;
}

bool IsLoopbackHost(std::string_view host) {
  const std::string lower = AsciiToLower(host);
  return lower == "127.0.0.1" || lower == "localhost" || lower == "::1" || lower == "[::1]";
}

std::string HttpMessage::Header(std::string_view name) const {
  for (const auto& [n, v] : headers_) {
    if (EqualsIgnoreAsciiCase(n, name)) return TrimRight(v);
  }
  return {};
}

bool HttpMessage::HasHeader(std::string_view name) const {
  return std::any_of(headers_.begin(), headers_.end(),
                     [&](const auto& h) { return EqualsIgnoreAsciiCase(h.first, name); });
}

void HttpMessage::AddHeader(std::string_view name, std::string_view value) {
  if (!HasHeader(name)) headers_.emplace_back(Capitalised(name), std::string(value));
}

void HttpMessage::RemoveHeader(std::string_view name) {
  std::erase_if(headers_, [&](const auto& h) { return EqualsIgnoreAsciiCase(h.first, name); });
}

void HttpMessage::SetHeader(std::string_view name, std::string_view value) {
  // AddHeader leaves an existing name alone, so the old lines must go first. Repeated lines
  // collapse into one, placed at the end.
  RemoveHeader(name);
  AddHeader(name, value);
}

std::string HttpMessage::HostAndPortWithPath() const {
  std::string out = host_;
  if (port_ != 80) out += ":" + std::to_string(port_);
  return out + path_;
}

std::string HttpMessage::TargetHost() const {
  const auto bar = host_.rfind('|');
  return bar == std::string::npos ? host_ : host_.substr(bar + 1);
}

std::string HttpMessage::CommandPrefix() const {
  // Cuts at the same last bar as TargetHost, so the two results joined give the host field:
  // "A|B|example.org" yields "A|B|" and "example.org".
  const auto bar = host_.rfind('|');
  return bar == std::string::npos ? std::string() : host_.substr(0, bar + 1);
}

std::string HttpMessage::Target() const {
  std::string out = TargetHost();
  if (port_ != 80) out += ":" + std::to_string(port_);
  return out + path_;
}

void HttpMessage::RemoveText(std::string_view text) {
  if (text.empty()) return;
  EraseFirst(host_, text);
  EraseFirst(first_line_, text);
  EraseFirst(url_, text);
}

void HttpMessage::RemoveFirstSegment() {
  // Turns "A|B|example.org" into "B|example.org"; without a prefix nothing changes.
  const std::string prefix = CommandPrefix();
  const auto bar = prefix.find('|');
  if (bar != std::string::npos) RemoveText(prefix.substr(0, bar + 1));
}

std::string HttpMessage::HeadText(const std::function<bool(const std::string&)>& skip) const {
  std::string out = first_line_ + "\r\n";
  for (const auto& [name, value] : headers_) {
    if (skip && skip(AsciiToLower(name))) continue;
    out += name + ": " + value + "\r\n";
  }
  return out + "\r\n";
}

}  // namespace pellam::web
