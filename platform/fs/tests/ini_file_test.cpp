// The INI reader: sections and keys ignoring case, first ones counting,
// blanks and quotes, comments, the 255-byte values, a missing file.
#include "platform/fs/ini_file.h"

#include <gtest/gtest.h>

namespace pellam {
namespace {

// Sections of the same name are merged: Name3 sits under the second [styles] yet is found in
// Styles. Kana holds 254 + 3 = 257 bytes; a cut at 255 would split the last UTF-8 character, so
// 254 remain.
TEST(IniFileTest, ReadsAsPrivateProfileReadsDo) {
  const IniFile ini = IniFile::Parse(
      "\xEF\xBB\xBF; installer's file\r\n"
      "orphan=before any section\r\n"
      "[Styles]\r\n"
      "Name1 = Standard \r\n"
      "NAME2=\"  Patent  \"\r\n"
      "name1=second one\r\n"
      "Empty=\r\n"
      "[ pack_Dictionary_EJ ]\n"
      "Dict1_1=file:///X.zduej\n"
      "no equals sign\n"
      "[styles]\n"
      "Name3=from a repeated section\n"
      "[Long]\n"
      "Value=" +
      std::string(300, 'v') +
      "\n"
      "Kana=" +
      std::string(254, 'k') + "\xE3\x81\x82\n");
  // An empty value, an unknown key and an unknown section all give an empty string, so a caller
  // cannot tell them apart.
  const struct {
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {
      {"Styles", "Name1", "Standard"},
      {"styles", "name2", "  Patent  "},
      {"Styles", "Empty", ""},
      {"Styles", "Name9", ""},
      {"Nowhere", "Name1", ""},
      {"pack_Dictionary_EJ", "Dict1_1", "file:///X.zduej"},
      {"Styles", "Name3", "from a repeated section"},
      {"", "orphan", ""},
      {"Long", "Value", std::string(255, 'v')},
      {"Long", "Kana", std::string(254, 'k')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini.Get(c.section, c.key), c.value) << c.section << "/" << c.key;
  }
}

TEST(IniFileTest, MissingFileIsEmpty) {
  // Load does not throw for a missing file; the lookup then behaves as for an unknown section.
  EXPECT_EQ(IniFile::Load("/nonexistent/pellam.ini").Get("Styles", "Name1"), "");
}

}  // namespace
}  // namespace pellam
