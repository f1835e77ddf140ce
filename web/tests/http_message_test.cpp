/*
 * Checks the parser of HTTP heads. Read pulls blocks from a reader until the blank line, fills the
 * message with the parts of the first line and the headers, and returns whatever the last block
 * held beyond the head. Input it cannot accept raises HttpStatusException with the status to
 * answer. Further accessors split the command prefix from the real host, and edits show again in
 * HeadText.
 */
#include "web/http_message.h"

#include <gtest/gtest.h>

#include "web/http_status_exception.h"

namespace pellam::web {
namespace {

// A reader over fixed text handing out `step` bytes at a time.
HttpMessage::Reader Over(const std::string& text, std::size_t step = 8192) {
  // The place is shared, so copies of the reader go on from one another; the text is captured by
  // value, so a temporary may be passed in.
  auto at = std::make_shared<std::size_t>(0);
  return [text, step, at](std::span<char> buffer) {
    const std::size_t n = std::min({step, buffer.size(), text.size() - *at});
    std::copy_n(text.data() + *at, n, buffer.data());
    *at += n;
    return n;
  };
}

// Gives the status a refused text raises, or 0, which is no HTTP status, when it is accepted.
// Another kind of exception is not caught and fails the test.
int StatusOf(const std::string& text, HttpMessage::Kind kind = HttpMessage::Kind::kRequest) {
  try {
    HttpMessage m;
    m.Read(Over(text), kind);
    return 0;
  } catch (const HttpStatusException& e) {
    return e.status();
  }
}

TEST(HttpMessageTest, SplitsRequestLinesTheProxyWay) {
  // Without a scheme the first path segment becomes the host, so /TranslatePage|example.com/x
  // gives that host and the path /x. An escaped bar, %7c, is decoded, and a colon with no number
  // after it means port 80.
  struct Case {
    std::string line, method, host, path;
    int port;
  } cases[] = {
      {"GET http://example.com/a?b=1 HTTP/1.1", "GET", "example.com", "/a?b=1", 80},
      {"GET http://TranslatePage|example.com:8080/x HTTP/1.0", "GET", "TranslatePage|example.com",
       "/x", 8080},
      {"GET /TranslatePage|example.com/x HTTP/1.0", "GET", "TranslatePage|example.com", "/x", 80},
      {"GET http://TranslatePage%7cexample.com/ HTTP/1.0", "GET", "TranslatePage|example.com", "/",
       80},
      {"POST   http://h:/p   HTTP/1.0", "POST", "h", "/p", 80},
      // IPv6 literals keep their brackets, with or without a port.
      {"GET http://[::1]:18932/ HTTP/1.1", "GET", "[::1]", "/", 18932},
      {"GET http://[::1]/x HTTP/1.1", "GET", "[::1]", "/x", 80},
      {"GET http://[2001:db8::7]:/x HTTP/1.1", "GET", "[2001:db8::7]", "/x", 80},
      {"GET http://TranslatePage|[::1]:8080/x HTTP/1.0", "GET", "TranslatePage|[::1]", "/x", 8080},
      {"GET /f|UnTranslated|[fe80::1]/x HTTP/1.0", "GET", "f|UnTranslated|[fe80::1]", "/x", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HttpMessage m;
    EXPECT_EQ(m.Read(Over(c.line + "\r\n\r\n"), HttpMessage::Kind::kRequest), "");
    EXPECT_EQ(m.method(), c.method);
    EXPECT_EQ(m.host(), c.host);
    EXPECT_EQ(m.path(), c.path);
    EXPECT_EQ(m.port(), c.port);
  }
}

TEST(HttpMessageTest, HeadersAcrossBlocksAnyCaseAllLinesKept) {
  const std::string text =
      "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\ncontent-LENGTH: 5\r\nSet-Cookie: b=2\r\n"
      "No colon line\r\nX-Trail: v  \r\n\r\nhello";
  for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{8192}}) {
    HttpMessage m;
    // The rest is what the last block held past the blank line.
    const std::string rest = m.Read(Over(text, step), HttpMessage::Kind::kResponse);
    // The head is 101 bytes. Blocks of 7 end it 3 bytes into the fifteenth, which leaves the first
    // four letters as the rest; blocks of 1 leave nothing.
    EXPECT_TRUE(std::string("hello").starts_with(rest)) << rest;
    if (step == 8192) {
      EXPECT_EQ(rest, "hello");
    }
    EXPECT_EQ(m.status(), "200");
    EXPECT_EQ(m.version(), "OK");
    EXPECT_EQ(m.Header("Content-Length"), "5");
    // Header gives the first of several lines with one name; HeadText below still has both.
    EXPECT_EQ(m.Header("set-cookie"), "a=1");
    EXPECT_EQ(m.Header("x-trail"), "v");
    const std::string head = m.HeadText();
    EXPECT_NE(head.find("Set-Cookie: a=1\r\n"), std::string::npos);
    EXPECT_NE(head.find("Set-Cookie: b=2\r\n"), std::string::npos);
  }
}

TEST(HttpMessageTest, RefusesWhatIsTooLongOrMalformed) {
  const std::string long_url = "GET http://h/" + std::string(9000, 'a') + " HTTP/1.0\r\n\r\n";
  std::string many = "GET http://h/ HTTP/1.0\r\n";
  // Each line is short, at most 45 bytes, but together they come to about 89,000, so it is the
  // whole head that is too large.
  for (int i = 0; i < 2000; ++i)
    many += "X-Filler-" + std::to_string(i) + ": 0123456789012345678901234567\r\n";
  many += "\r\n";
  // The same oversized head is 431 from a browser but 502 from an origin, as then the browser is
  // not the one at fault. Port 0 is refused as well as 99999, which is past 65535.
  struct Case {
    std::string text;
    HttpMessage::Kind kind;
    int status;
  } cases[] = {
      {long_url, HttpMessage::Kind::kRequest, 414},
      {many, HttpMessage::Kind::kRequest, 431},
      {many, HttpMessage::Kind::kResponse, 502},
      {"GET http://h/ HTTP/1.0\r\nContent-Length: 1\r\ncontent-length: 2\r\n\r\n",
       HttpMessage::Kind::kRequest, 400},
      {"GET http://h:99999/ HTTP/1.0\r\n\r\n", HttpMessage::Kind::kRequest, 400},
      {"GET http://h:8x/ HTTP/1.0\r\n\r\n", HttpMessage::Kind::kRequest, 400},
      {"GET http://[::1/ HTTP/1.0\r\n\r\n", HttpMessage::Kind::kRequest, 400},
      {"GET http://[::1]8080/ HTTP/1.0\r\n\r\n", HttpMessage::Kind::kRequest, 400},
      {"GET http://[::1]:0/ HTTP/1.0\r\n\r\n", HttpMessage::Kind::kRequest, 400},
      {"GET http://TranslatePage|[::1]:x/ HTTP/1.0\r\n\r\n", HttpMessage::Kind::kRequest, 400},
      {"GETNOSPACE\r\n\r\n", HttpMessage::Kind::kRequest, 400},
      {"GET http://h/ HTTP/1.0\r\nHost: h\r\n", HttpMessage::Kind::kRequest, 400},
      {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n", HttpMessage::Kind::kResponse, 502},
      {"", HttpMessage::Kind::kResponse, 502},
      {"<html>no head</html>\r\n\r\n", HttpMessage::Kind::kResponse, 502},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(StatusOf(c.text, c.kind), c.status);
  }
  // Equal repeated lengths are no conflict; a browser that sent nothing gives
  // an empty message.
  EXPECT_EQ(StatusOf("GET http://h/ HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\n"),
            0);
  HttpMessage empty;
  EXPECT_EQ(empty.Read(Over(""), HttpMessage::Kind::kRequest), "");
  EXPECT_TRUE(empty.empty());
}

TEST(HttpMessageTest, CommandPrefixTargetAndSegmentRemoval) {
  HttpMessage m;
  m.Read(Over("GET http://f|TranslatePage|example.com:8080/p HTTP/1.0\r\n\r\n"),
         HttpMessage::Kind::kRequest);
  EXPECT_EQ(m.CommandPrefix(), "f|TranslatePage|");
  EXPECT_EQ(m.TargetHost(), "example.com");
  EXPECT_EQ(m.Target(), "example.com:8080/p");
  EXPECT_EQ(m.FullUrl(), "http://f|TranslatePage|example.com:8080/p");
  m.RemoveFirstSegment();
  EXPECT_EQ(m.host(), "TranslatePage|example.com");
  EXPECT_EQ(m.first_line(), "GET http://TranslatePage|example.com:8080/p HTTP/1.0");
  m.SetHeader("content-type", "text/html");
  m.SetHeader("Content-Type", "text/plain");
  // The second call replaced the first whatever the case of the name, and its spelling is the one
  // kept.
  EXPECT_EQ(m.HeadText(), m.first_line() + "\r\nContent-Type: text/plain\r\n\r\n");
}

}  // namespace
}  // namespace pellam::web
