// Splitting dictionary names and URLs, and the kinds their suffixes give.
#include "common/style/dictionary_name.h"

#include <gtest/gtest.h>

namespace pellam::engine {
namespace {

// The base begins after the last slash, backslash or colon, and the suffix begins at the last dot
// of that component and keeps its dot. So "tech.v2.tdjct" splits into "tech.v2" and ".tdjct", a
// dot in a folder name gives no suffix, and ".tdjct" alone has an empty base.
TEST(DictionaryNameTest, SplitsTheLastComponentLikeAWindowsPath) {
  struct Case {
    std::u16string_view name, base, suffix;
  };
  const Case cases[] = {
      {u"file:///User.zdujct", u"User", u".zdujct"},
      {u"builtin://Halvorn J to Ct Dictionary.sdjct", u"Halvorn J to Ct Dictionary", u".sdjct"},
      {u"C:\\dicts\\tech.v2.tdjct", u"tech.v2", u".tdjct"},
      {u"folder.d/plain", u"plain", u""},
      {u"folder.d\\", u"", u""},
      {u".tdjct", u"", u".tdjct"},
      {u"D:name.sdjct", u"name", u".sdjct"},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    // Narrowing unit by unit is enough for the trace because the names here are ASCII.
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(DictionaryName::BaseName(c.name), c.base);
    EXPECT_EQ(DictionaryName::Suffix(c.name), c.suffix);
  }
}

TEST(DictionaryNameTest, KindsBySuffixIgnoringCase) {
  struct Case {
    std::u16string_view name;
    DictionaryKind kind;
  };
  // The last four cases are near misses: a known suffix followed by another one, the letters
  // without their dot, a suffix on a folder instead of the last component, and the suffix of the
  // opposite pair.
  const Case cases[] = {
      {u"builtin://Halvorn J to Ct Dictionary.sdjct", DictionaryKind::kSystem},
      {u".sdjct", DictionaryKind::kSystem},
      {u"file:///Medical.TDJCT", DictionaryKind::kTechnical},
      {u"file:///User.ZDUJCT", DictionaryKind::kUser},
      {u"file:///_PellamUser.zdmjct", DictionaryKind::kTma},
      {u"file:///User.lrnjct", DictionaryKind::kNone},
      {u"file:///User.zdujct.bak", DictionaryKind::kNone},
      {u"sdjct", DictionaryKind::kNone},
      {u"file:///x.sdjct/inner", DictionaryKind::kNone},
      {u"file:///User.zductj", DictionaryKind::kNone},
  };
  const DictionaryName names("jct");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(names.Kind(c.name), c.kind);
  }
}

TEST(DictionaryNameTest, SuffixesFollowThePairSuffix) {
  const DictionaryName names("ctj");
  EXPECT_EQ(names.system_suffix(), u".sdctj");
  EXPECT_EQ(names.technical_suffix(), u".tdctj");
  EXPECT_EQ(names.user_suffix(), u".zductj");
  EXPECT_EQ(names.tma_suffix(), u".zdmctj");
  EXPECT_EQ(names.Kind(u"builtin://Halvorn Ct to J Dictionary.sdctj"), DictionaryKind::kSystem);
  EXPECT_EQ(names.Kind(u"file:///_PellamUser.ZDMCTJ"), DictionaryKind::kTma);
  EXPECT_EQ(names.Kind(u"builtin://Halvorn J to Ct Dictionary.sdjct"), DictionaryKind::kNone);
}

// With an empty pair suffix, a name without a suffix would equal the empty system suffix, and
// "x.sd" would fit a bare ".sd" stem. Both have to give kNone, so an empty suffix never counts as
// a match.
TEST(DictionaryNameTest, APairWithoutSuffixHasNoDictionaries) {
  const DictionaryName names("");
  EXPECT_TRUE(names.system_suffix().empty());
  for (std::u16string_view name : {u"plain", u"file:///User.zdujct", u".", u"x.sd"}) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    EXPECT_EQ(names.Kind(name), DictionaryKind::kNone);
  }
}

}  // namespace
}  // namespace pellam::engine
