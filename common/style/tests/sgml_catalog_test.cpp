// The SGML catalog in the per-user registry: the numbered document types,
// their file paths and the markup-scheme URL the chain options make of them.
#include "common/prefs/sgml_catalog_pref_file.h"

#include <gtest/gtest.h>

#include <utility>

#include "common/style/preferences_accessor.h"

namespace pellam::engine {
namespace {

constexpr char16_t kCatalog[] = u"Software\\Halvorn_Corp\\PellamV21\\SGMLCatalog";

// One registry value to write. For REG_DWORD the text is not used and may be null, because the
// fixture writes the number 1.
struct Value {
  const char16_t* name;
  const char16_t* text;
  DWORD type = REG_SZ;
};

class SGMLCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(RegKey::Create(HKEY_CURRENT_USER, u"Software")); }
  // Removes the tree above the catalog key, including keys that a read created, so the next test
  // starts without a catalog.
  void TearDown() override { RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp"); }

  // Replaces the whole catalog: the old key goes first, so a case never sees values of the one
  // before. The assertions return from this helper only, so after a failed write the calling test
  // still goes on.
  static void Write(std::initializer_list<Value> values) {
    RegDeleteTree(HKEY_CURRENT_USER, kCatalog);
    auto key = RegKey::Create(HKEY_CURRENT_USER, kCatalog);
    ASSERT_TRUE(key);
    for (const Value& v : values) {
      if (v.type == REG_DWORD) {
        ASSERT_EQ(key->WriteDword(v.name, 1), ERROR_SUCCESS);
      } else {
        ASSERT_EQ(key->WriteString(v.name, v.text, v.type), ERROR_SUCCESS);
      }
    }
  }
};

TEST_F(SGMLCatalogTest, DocTypesAreReadUpToTheFirstUnreadableNumber) {
  struct Case {
    const char* what;
    std::initializer_list<Value> values;
    std::vector<std::u16string> expected;
  };
  // Numbering starts at 0 and stops at the first number that is missing or not a REG_SZ value, so
  // DocTypes2 is lost when DocTypes1 is absent or of another type. An empty text does not stop it,
  // unlike in the numbered lists of the preferences accessor.
  const Case cases[] = {
      {"empty catalog", {}, {}},
      {"a gap ends the list",
       {{u"DocTypes0", u"-//A//DTD A//EN"}, {u"DocTypes2", u"-//C//DTD C//EN"}},
       {u"-//A//DTD A//EN"}},
      {"an empty text is an item", {{u"DocTypes0", u""}, {u"DocTypes1", u"b"}}, {u"", u"b"}},
      {"another type ends the list",
       {{u"DocTypes0", u"a"}, {u"DocTypes1", u"b", REG_EXPAND_SZ}, {u"DocTypes2", u"c"}},
       {u"a"}},
      {"a number ends the list",
       {{u"DocTypes0", u"a"}, {u"DocTypes1", nullptr, REG_DWORD}},
       {u"a"}},
      {"names ignore case, text keeps it", {{u"doctypes0", u"Ünï"}}, {u"Ünï"}},
  };
  for (const Case& c : cases) {
    Write(c.values);
    EXPECT_EQ(SGMLCatalogPrefFile().ReadDocTypes(), c.expected) << c.what;
  }
}

TEST_F(SGMLCatalogTest, LookupsFindTheFirstExactMatchAndMakeAFileUrl) {
  // Numbers 0 and 2 share an identifier and both have paths; 3 and 4 share one, but only 4 has a
  // path. Number 5 has its path under a type that is not read. The lookups below depend on exactly
  // this layout.
  Write({{u"DocTypes0", u"-//A//DTD A//EN"},
         {u"FilePath0", u"/schemes/a.mks"},
         {u"DocTypes1", u"-//B//DTD B//EN"},
         {u"FilePath1", u"file:///schemes/b.mks"},
         {u"DocTypes2", u"-//A//DTD A//EN"},
         {u"FilePath2", u"/schemes/second-a.mks"},
         {u"DocTypes3", u"-//D//DTD D//EN"},
         {u"DocTypes4", u"-//D//DTD D//EN"},
         {u"FilePath4", u"/schemes/d.mks"},
         {u"DocTypes5", u"-//E//DTD E//EN"},
         {u"FilePath5", u"/schemes/e.mks", REG_EXPAND_SZ},
         {u"DocTypes6", u"文書"},
         {u"FilePath6", u"/schemes/文書.mks"}});
  struct Case {
    std::u16string id;
    const char* url;  // "" when the catalog names no scheme
  };
  const Case cases[] = {
      {u"-//A//DTD A//EN", "file:////schemes/a.mks"},  // the first of two wins
      {u"-//B//DTD B//EN", "file:///schemes/b.mks"},   // already a file URL
      {u"-//a//dtd a//en", ""},                        // letter case counts
      {u"-//A//DTD A//EN ", ""},                       // the whole string counts
      {u"-//D//DTD D//EN", ""},  // the first match has no path; the second is not tried
      {u"-//E//DTD E//EN", ""},  // a path of another type is not read
      {u"文書", "file:////schemes/文書.mks"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChainOptions::FindCatalogMarkupScheme(c.id), c.url);
  }
  // A failed lookup must leave the caller's string as it was, which the marker text makes visible.
  std::string path = "untouched";
  EXPECT_FALSE(SGMLCatalogPrefFile().FindFilePath(u"-//D//DTD D//EN", path));
  EXPECT_EQ(path, "untouched");
  EXPECT_TRUE(SGMLCatalogPrefFile().FindFilePath(u"-//B//DTD B//EN", path));
  EXPECT_EQ(path, "file:///schemes/b.mks");
}

TEST_F(SGMLCatalogTest, ReadingCreatesTheMissingKeyPath) {
  // The key has to be absent beforehand, or the last check would prove nothing. That relies on the
  // other tests removing their tree at the end.
  ASSERT_FALSE(RegKey::Open(HKEY_CURRENT_USER, kCatalog));
  EXPECT_EQ(ChainOptions::FindCatalogMarkupScheme(u"-//A//DTD A//EN"), "");
  EXPECT_TRUE(RegKey::Open(HKEY_CURRENT_USER, kCatalog)) << "the catalog key is made on open";
}

// A preference class over a key it cannot open reads nothing; one whose key
// opens is opened and closed once per read.
class CountingPrefFile final : public RegistryInterface {
 public:
  explicit CountingPrefFile(bool opens) : opens_(opens) {}
  // An empty key stands for one that could not be opened. The count goes up before that is
  // decided, so failed attempts are counted too.
  RegKey OpenKey() override {
    ++opened;
    if (!opens_) return {};
    return *RegKey::Create(HKEY_CURRENT_USER, kCatalog);
  }
  void CloseKey(RegKey key) override {
    ++closed;
    // The base class still does the closing; this override only counts and hands the key on.
    RegistryInterface::CloseKey(std::move(key));
  }
  int opened = 0;
  int closed = 0;

 private:
  bool opens_;
};

TEST_F(SGMLCatalogTest, EveryReadOpensAndClosesTheKeyOnce) {
  Write({{u"Text", u"value"}, {u"Count", nullptr, REG_DWORD}});
  CountingPrefFile file(true);
  std::string text = "x";
  std::u16string wide = u"x";
  EXPECT_TRUE(file.GetString("Text", text));
  EXPECT_EQ(text, "value");
  // Count is a number, so reading it as a string fails and leaves `text` alone. The later check
  // for "value" relies on that.
  EXPECT_FALSE(file.GetString("Count", text));
  EXPECT_FALSE(file.GetWideString("Missing", wide));
  EXPECT_EQ(wide, u"x");
  EXPECT_TRUE(file.GetWideString("TEXT", wide));
  EXPECT_EQ(wide, u"value");
  // Four reads were made, two of them failing, and each of the four must have closed the key it
  // opened.
  EXPECT_EQ(file.opened, 4);
  EXPECT_EQ(file.closed, 4);

  CountingPrefFile unopened(false);
  EXPECT_FALSE(unopened.GetString("Text", text));
  EXPECT_EQ(text, "value");
  EXPECT_EQ(unopened.closed, 0) << "no key, nothing to close";
}

}  // namespace
}  // namespace pellam::engine
