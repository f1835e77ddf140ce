/*
 * Checks the prefix tests against near misses in case and slash count, then MakeFileURL in its
 * narrow and wide forms.
 */
#include "common/paths/file_url.h"

#include <gtest/gtest.h>

#include "platform/text/utf.h"

namespace pellam {
namespace {

TEST(LocationPrefixTest, PrefixesAreExactAndCaseSensitive) {
  EXPECT_TRUE(IsFileURL("file:///"));
  EXPECT_TRUE(IsFileURL("file:///a.txt"));
  EXPECT_FALSE(IsFileURL("FILE:///a.txt"));
  // Two slashes are one short of the prefix, so the comparison fails at "a".
  EXPECT_FALSE(IsFileURL("file://a.txt"));
  EXPECT_FALSE(IsFileURL(""));
  EXPECT_FALSE(IsFileURL(nullptr));
  EXPECT_TRUE(IsFileURLW(u"file:///x"));
  EXPECT_FALSE(IsFileURLW(u"file:/"));
  EXPECT_TRUE(IsBuiltinURL("builtin://html"));
  EXPECT_FALSE(IsBuiltinURL("Builtin://html"));
}

TEST(LocationPrefixTest, MakeFileURLAddsThePrefixOnlyWhereItIsMissing) {
  const struct {
    std::string_view text;
    std::string_view url;
  } cases[] = {
      {"User.zdujct", "file:///User.zdujct"},
      {"file:///User.zdujct", "file:///User.zdujct"},
      {"", "file:///"},
      {"file:///", "file:///"},
      // Only the exact prefix counts: anything else gets one in front.
      {"FILE:///a", "file:///FILE:///a"},
      {"file://a", "file:///file://a"},
      {"/home/a.txt", "file:////home/a.txt"},
  };
  // Each row runs through both overloads, the wide one on converted text, so the two cannot drift
  // apart. An absolute path keeps its own slash, which gives four in a row.
  for (const auto& c : cases) {
    EXPECT_EQ(MakeFileURL(c.text), c.url) << c.text;
    EXPECT_EQ(MakeFileURL(ToUtf16(c.text)), ToUtf16(c.url)) << c.text;
  }
}

}  // namespace
}  // namespace pellam
