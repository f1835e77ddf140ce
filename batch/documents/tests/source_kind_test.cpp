/*
 * Checks how a source's name, the extension lists and folder mode together decide the kind of a
 * document, and how those lists are put together. DetermineKind looks at the whole path, including
 * an Internet shortcut beside the file, while ClassifyExtension sees the bare extension. The last
 * tests cover where the lists come from: the HTML preferences, and the set of formats that have a
 * reader.
 */
#include "batch/documents/source_kind.h"

#include <gtest/gtest.h>

#include <fstream>

#include "batch/documents/html_prefs_file.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;

class SourceKindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("source_kind_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    // Setting pdf takes that extension off the ignore list. Without it REPORT.PDF would be ignored
    // instead of classified as PDF.
    rules_ = {BuildIgnoredExtensionList({.pdf = true}),
              HtmlPrefsFile::GetFactoryExtensionLists().html,
              {"sgm", "xml"}};
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
  KindRules rules_;
};

// None of the named files is created, so the kind has to follow from the name alone, whatever its
// letter case.
TEST_F(SourceKindTest, DecidesTheKindByExtensionAndFolderMode) {
  struct Case {
    std::string name;
    bool folder_mode;
    DocumentKind kind;
  } cases[] = {
      {"report.HTM", false, DocumentKind::kHtml},
      {"REPORT.PDF", false, DocumentKind::kPdf},
      {"notes", false, DocumentKind::kText},
      {"data.csv", false, DocumentKind::kText},
      {"archive.zip", false, DocumentKind::kIgnore},
      {"archive.zip", true, DocumentKind::kCopyOnly},
      {"old.peldoc", false, DocumentKind::kIgnore},  // on the ignore list first
      {"page.xml", false, DocumentKind::kUnsupported},
      {"letter.docx", false, DocumentKind::kIgnore},  // no reader for it
      {"book.jtd", false, DocumentKind::kIchitaro},
      {"slides.Pptm", true, DocumentKind::kCopyOnly},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetermineKind(folder_ / c.name, c.folder_mode, rules_), c.kind) << c.name;
  // A dot in a folder name is no extension.
  EXPECT_EQ(DetermineKind(folder_ / "v1.zip" / "notes", false, rules_), DocumentKind::kText);
}

TEST_F(SourceKindTest, PeldocIsRefusedWhenTheIgnoreListLacksIt) {
  // With the ignore list out of the way, DetermineKind still refuses .peldoc by a check of its
  // own. ClassifyExtension has no such check and falls through to text.
  rules_.ignored.clear();
  EXPECT_EQ(DetermineKind(folder_ / "a.PELDOC", false, rules_), DocumentKind::kUnsupported);
  EXPECT_EQ(ClassifyExtension("peldoc", rules_), DocumentKind::kText);
}

TEST_F(SourceKindTest, ASiblingInternetShortcutMarksASavedPage) {
  // The shortcut's name is the full file name plus ".url", so page.htm is matched by page.htm.url.
  std::ofstream(folder_ / "page.htm.url") << "[InternetShortcut]\r\nURL=http://example.org/\r\n";
  // A URL outside the [InternetShortcut] section does not count, so notes stays a text file.
  std::ofstream(folder_ / "notes.url") << "[Other]\nURL=http://example.org/\n";
  EXPECT_EQ(GetShortcutUrl(folder_ / "page.htm.url"), "http://example.org/");
  EXPECT_EQ(DetermineKind(folder_ / "page.htm", false, rules_), DocumentKind::kIgnore);
  EXPECT_EQ(GetShortcutUrl(folder_ / "notes.url"), "");
  EXPECT_EQ(DetermineKind(folder_ / "notes", false, rules_), DocumentKind::kText);
  // A missing shortcut gives an empty string, not an exception.
  EXPECT_EQ(GetShortcutUrl(folder_ / "missing.url"), "");
}

TEST(IgnoredExtensionsTest, CurrentRulesComeFromTheHtmlPreferences) {
  const KindRules rules = CurrentKindRules({.pdf = true});
  EXPECT_EQ(rules.html, HtmlPrefsFile::GetFactoryExtensionLists().html);
  EXPECT_TRUE(rules.sgml.empty());
  // With no reader at all the list has 32 + 13 entries. The PDF reader takes one off.
  EXPECT_EQ(rules.ignored.size(), 32u + 12u);
  // The writing object is a temporary, so the lists must be stored outside it for the next
  // CurrentKindRules call to see them. They replace the old lists, which is why "htm" then falls
  // back to text.
  HtmlPrefsFile().WriteExtensionLists({{"xhtml"}, {"sgm"}});
  const KindRules changed = CurrentKindRules({});
  EXPECT_EQ(ClassifyExtension("XHTML", changed), DocumentKind::kHtml);
  EXPECT_EQ(ClassifyExtension("htm", changed), DocumentKind::kText);
  EXPECT_EQ(ClassifyExtension("sgm", changed), DocumentKind::kUnsupported);
  HtmlPrefsFile().ReadExtensionLists(true);
}

TEST(IgnoredExtensionsTest, ListsTheFormatsNoReaderHandles) {
  const std::vector<std::string> none = BuildIgnoredExtensionList({});
  // 32 extensions are listed whatever readers exist, and 13 more drop out as readers are added.
  EXPECT_EQ(none.size(), 32u + 13u);
  const std::vector<std::string> all =
      BuildIgnoredExtensionList({true, true, true, true, true, true, true});
  EXPECT_EQ(all.size(), 32u);
  EXPECT_EQ(all.front(), "url");
  EXPECT_EQ(all.back(), "vnt");
  // The Word reader frees "doc" but not "docx".
  const std::vector<std::string> old_word =
      BuildIgnoredExtensionList({.pdf = true, .word = true, .excel = true, .power_point = true});
  EXPECT_TRUE(IsOnExtensionList("docx", old_word));
  EXPECT_FALSE(IsOnExtensionList("doc", old_word));
}

}  // namespace
}  // namespace pellam::batch
