/*
 * Table-driven checks that a URL splits into the expected parts, and that building those parts
 * gives the expected text, which differs from the input where an escape is decoded or a port is
 * rewritten. A second table goes through ResolveURL and NormalizeURL, which must agree on each
 * row. The last test covers the length limit that file exceptions put on their messages.
 */
#include "engine/chain/markup/url_parts.h"

#include <gtest/gtest.h>

#include "engine/chain/markup/file_exception.h"
#include "platform/text/utf.h"

namespace pellam::chain {
namespace {

struct SplitCase {
  std::u16string url;
  URLParts parts;
  // Not the same as `url` where splitting loses the spelling: a port of "12ab" is kept as the
  // number 12, so ":12" comes back.
  std::u16string built;  // BuildURL of the parts
};

TEST(URLPartsTest, SplitAndBuild) {
  const SplitCase cases[] = {
      {u"http://example.com/a/b.html?q=1#f",
       {u"http", 80, false, u"example.com", u"/a/b.html?q=1#f"},
       u"http://example.com/a/b.html?q=1#f"},
      {u"http://example.com:8080/x",
       {u"http", 8080, true, u"example.com", u"/x"},
       u"http://example.com:8080/x"},
      {u"file:///C%7C/dir/page.html",
       {u"file", 80, false, u"", u"/C|/dir/page.html"},
       u"file:///C|/dir/page.html"},
      {u"file:///c%7c/dir%20x/%7C",
       {u"file", 80, false, u"", u"/c|/dir%20x/|"},
       u"file:///c|/dir%20x/|"},
      // No "/" after the host: the host goes to the path and comes back.
      {u"http://example.com", {u"http", 80, false, u"", u"example.com"}, u"http://example.com"},
      {u"http://example.com:", {u"http", 80, false, u"", u"example.com:"}, u"http://example.com:"},
      {u"http://host:/p", {u"http", 80, true, u"host", u"/p"}, u"http://host:80/p"},
      {u"http://host:abc/p", {u"http", 0, true, u"host", u"/p"}, u"http://host:0/p"},
      {u"http://host:12ab/p", {u"http", 12, true, u"host", u"/p"}, u"http://host:12/p"},
      {u"http://host:99999999999/p",
       {u"http", 2147483647, true, u"host", u"/p"},
       u"http://host:2147483647/p"},
      // A "?" before "://" means no scheme.
      {u"page/x.cgi?next=http://x/y",
       {u"", 80, false, u"page", u"/x.cgi?next=http://x/y"},
       u"page/x.cgi?next=http://x/y"},
      {u"page.cgi?x=1", {u"", 80, false, u"", u"page.cgi?x=1"}, u"page.cgi?x=1"},
      {u"/relative/path", {u"", 80, false, u"", u"/relative/path"}, u"/relative/path"},
      {u"", {u"", 80, false, u"", u""}, u""},
      {u"host:81/p", {u"", 81, true, u"host", u"/p"}, u"host:81/p"},
  };
  for (const SplitCase& c : cases) {
    const URLParts parts = SplitURL(c.url);
    const std::string url = ToUtf8(c.url);
    EXPECT_EQ(parts.scheme, c.parts.scheme) << url;
    EXPECT_EQ(parts.host, c.parts.host) << url;
    EXPECT_EQ(parts.path, c.parts.path) << url;
    EXPECT_EQ(parts.port, c.parts.port) << url;
    EXPECT_EQ(parts.port_given, c.parts.port_given) << url;
    EXPECT_EQ(BuildURL(parts), c.built) << url;
  }
}

TEST(URLPartsTest, ResolveKeepsTheHostAfterItsLastBar) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"http://a|b|host.com/x", u"http://host.com/x"},
      {u"http://a%7Chost:8080/x", u"http://host:8080/x"},
      {u"file:///C%7C/dir", u"file:///C|/dir"},
      {u"http://host/a|b", u"http://host/a|b"},
  };
  for (const auto& [url, resolved] : cases) {
    EXPECT_EQ(ResolveURL(url), resolved) << ToUtf8(url);
    std::u16string normalized = url;
    NormalizeURL(normalized);
    EXPECT_EQ(normalized, resolved) << ToUtf8(url);
  }
  EXPECT_EQ(URLAfterLastBar(u"a|b|c"), u"c");
  EXPECT_EQ(URLAfterLastBar(u"abc"), u"abc");
  // A bar at the very end leaves an empty text rather than the whole one.
  EXPECT_EQ(URLAfterLastBar(u"abc|"), u"");
}

TEST(URLPartsTest, IntToWString) {
  EXPECT_EQ(IntToWString(0), u"0");
  EXPECT_EQ(IntToWString(-42), u"-42");
  EXPECT_EQ(IntToWString(2147483647), u"2147483647");
}

// A message holds at most 260 characters. A longer one is cut to 257 and gets "...", so 260 pass
// unchanged while 261 already lose their end.
TEST(FileExceptionTest, LongMessagesAreCut) {
  const std::string long_path(300, 'p');
  const FileNotFoundException error(long_path);
  EXPECT_EQ(error.code(), 0);
  EXPECT_EQ(std::string(error.what()), std::string(257, 'p') + "...");
  EXPECT_EQ(std::string(FileException(5, std::string(260, 'q')).what()), std::string(260, 'q'));
  EXPECT_EQ(std::string(FileException(5, std::string(261, 'q')).what()).size(), 260u);
}

}  // namespace
}  // namespace pellam::chain
