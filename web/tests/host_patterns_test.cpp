/*
 * Checks how a pattern list is split and how a host is compared with one pattern or with a list.
 * Spaces, tabs, line ends, commas and semicolons all separate. A pattern without a star covers a
 * host and the hosts below it, one with a star has to fit the whole host, and letter case does not
 * count.
 */
#include "web/host_patterns.h"

#include <gtest/gtest.h>

namespace pellam::web {
namespace {

TEST(HostPatternsTest, SplitsOnEveryRunOfSeparators) {
  EXPECT_EQ(SplitHostPatterns(" a.com;;b.org,\t*.c\r\nd "),
            (std::vector<std::string>{"a.com", "b.org", "*.c", "d"}));
  EXPECT_TRUE(SplitHostPatterns(" ;,\t\r\n").empty());
  EXPECT_TRUE(SplitHostPatterns("").empty());
}

TEST(HostPatternsTest, MatchesGlobsAndPlainEntriesAtDotBoundaries) {
  struct Case {
    const char* pattern;
    const char* host;
    bool match;
  } cases[] = {
      {"example.com", "example.com", true},
      {"example.com", "www.example.com", true},
      {"example.com", "badexample.com", false},
      {"example.com", "example.com.evil.org", false},
      {".example.com", "www.example.com", true},
      {".example.com", "example.com", false},
      {"EXAMPLE.com", "Www.Example.COM", true},
      {"*.example.com", "a.b.example.com", true},
      {"*.example.com", "example.com", false},
      {"*.example.com", "x.example.com.example.org", false},
      {"*.co*", "a.co.uk", true},
      {"*.co*", "a.cxo", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXcYb", false},
      {"*", "anything", true},
      {"**", "x", true},
      {"*.example.com", "", false},
      {"", "host", false},
      {"intra*", "intranet", true},
      {"intra*", "my.intranet", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.host);
    EXPECT_EQ(MatchHostPattern(c.pattern, c.host), c.match);
  }
}

TEST(HostPatternsTest, AListMatchesWhenAnyPatternDoes) {
  EXPECT_TRUE(HostMatchesPatternList("a.org; example.com", "www.example.com"));
  EXPECT_FALSE(HostMatchesPatternList("a.org; example.com", "example.net"));
  EXPECT_FALSE(HostMatchesPatternList(" ; ", "example.com"));
  EXPECT_FALSE(HostMatchesPatternList("example.com", ""));
}

}  // namespace
}  // namespace pellam::web
