// How the stand-in locator reads the registered engines: names and versions
// from the subkey names, the values, wild-card entries, version order.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry/reg_key.h"
#include "standins/locator/engine_entries.h"

namespace pellam::standins {
namespace {

// Must match the key text in engine_entries.cpp, or the test would write where the reader does not
// look.
constexpr std::u16string_view kEnginesKey =
    u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines";

TEST(EngineEntriesTest, VersionsCompareByTheirNumbers) {
  // "2.10" is not below "2.9" because 10 > 9, although a plain text comparison would say so. "11"
  // is below "11.0" as the shorter list, and "" reads as {0}, which is below {1}.
  struct Case {
    std::u16string_view a, b;
    bool less;
  } cases[] = {
      {u"9.0", u"10.5", true}, {u"10.5", u"9.0", false}, {u"11.0", u"11.0", false},
      {u"11", u"11.0", true},  {u"", u"1", true},        {u"2.10", u"2.9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionLess(c.a, c.b), c.less)
        << std::string(c.a.begin(), c.a.end()) << " < " << std::string(c.b.begin(), c.b.end());
  }
}

// Deletes the whole engines key at the start and at the end, so the expected count rests only on
// what is written here. Whatever was registered under the key before is gone afterwards.
TEST(EngineEntriesTest, ReadsNamesVersionsAndValues) {
  (void)RegDeleteTree(HKEY_LOCAL_MACHINE, std::u16string(kEnginesKey).c_str());
  EXPECT_TRUE(ReadEngineEntries().empty());  // no key: no engines
  // Uses EXPECT because the lambda returns a value, while ASSERT works only in functions returning
  // void.
  const auto write = [](std::u16string_view subkey) {
    auto key = RegKey::Create(HKEY_LOCAL_MACHINE,
                              std::u16string(kEnginesKey) + u"\\" + std::u16string(subkey));
    EXPECT_TRUE(key);
    return std::move(*key);
  };
  RegKey versioned = write(u"Engine A 10.5");
  ASSERT_EQ(versioned.WriteString(u"SourceLanguage", u"English"), 0);
  ASSERT_EQ(versioned.WriteString(u"TranslationLanguage", u"Japanese"), 0);
  ASSERT_EQ(versioned.WriteString(u"TranslationEngine", u"A.Engine.1"), 0);
  ASSERT_EQ(versioned.WriteString(u"TMAEditor", u"A.Tma"), 0);
  RegKey plain = write(u"Engine B Deluxe");
  ASSERT_EQ(plain.WriteString(u"SourceLanguage", u"Japanese"), 0);
  ASSERT_EQ(plain.WriteString(u"TranslationLanguage", u"English"), 0);
  // Has no languages at all and must still be read, since the language check applies to engine
  // entries alone.
  RegKey wild = write(u"Other Locator 1.0");
  ASSERT_EQ(wild.WriteDword(u"WildCard", 1), 0);
  RegKey damaged = write(u"Engine C 1.0");  // a source that is no text: left out
  ASSERT_EQ(damaged.WriteDword(u"SourceLanguage", 7), 0);
  ASSERT_EQ(damaged.WriteString(u"TranslationLanguage", u"English"), 0);

  const std::vector<EngineEntry> entries = ReadEngineEntries();
  // Four subkeys were written and Engine C is dropped, which leaves three.
  ASSERT_EQ(entries.size(), 3u);
  // Entries are recognized by full name, so the test does not depend on the order in which subkeys
  // are listed.
  for (const EngineEntry& e : entries) {
    if (e.full_name == u"Engine A 10.5") {
      EXPECT_EQ(e.name, u"Engine A");
      EXPECT_EQ(e.version, u"10.5");
      EXPECT_EQ(e.pair(), u"English to Japanese");
      EXPECT_EQ(e.engine_progid, u"A.Engine.1");
      EXPECT_EQ(e.tma_editor, u"A.Tma");
      EXPECT_FALSE(e.wild_card);
    } else if (e.full_name == u"Engine B Deluxe") {
      EXPECT_EQ(e.name, u"Engine B Deluxe");
      EXPECT_EQ(e.version, u"");
      EXPECT_EQ(e.pair(), u"Japanese to English");
    } else {
      EXPECT_EQ(e.full_name, u"Other Locator 1.0");
      EXPECT_TRUE(e.wild_card);
    }
  }
  (void)RegDeleteTree(HKEY_LOCAL_MACHINE, std::u16string(kEnginesKey).c_str());
}

}  // namespace
}  // namespace pellam::standins
