// Deferred-translation lists as outside input: what a list may set on the
// style and the document, and what makes it refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "batch/documents/file_exceptions.h"
#include "batch/documents/style_options.h"
#include "batch/documents/text_doc.h"
#include "common/testing/fake_preferences.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;
using engine::testing::FakePreferences;

// Gives each test an empty fake preferences object and a style record on top of it, so whatever a
// list writes shows up in prefs_->values.
class DeferredListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The TMPDIR environment variable must be set, since its value starts the path.
    root_ = fs::path(std::getenv("TMPDIR")) / "deferred";
    fs::create_directories(root_ / "JCtTranslation");
    prefs_ = MakeComObject<FakePreferences>();
    style_ = std::make_unique<SavedStyleValues>(ComPtr<IDispatch>(prefs_.Get()));
  }

  // A document on `bytes`, opened and prepared; throws what Prepare throws.
  std::unique_ptr<TextDoc> Prepared(const std::string& bytes) {
    const fs::path path = root_ / "list.txt";
    // Binary mode keeps the line ends exactly as the test gives them, which decides whether the
    // bytes count as a list. The temporary stream closes at the end of the statement, so the file
    // is complete before Open.
    std::ofstream(path, std::ios::binary) << bytes;
    auto doc = std::make_unique<TextDoc>(path, nullptr, "");
    doc->set_kind(DocumentKind::kText);
    doc->Open("rb", DocumentKind::kText);
    AppDoc::PrepareContext context;
    context.source_language = u"Japanese";
    context.style = style_.get();
    context.dictionary_folder = root_ / "JCtTranslation";
    doc->Prepare(context);
    return doc;
  }

  // The text loaded after preparing.
  static std::u16string Body(TextDoc& doc) {
    while (!doc.end_of_input()) doc.LoadMore(0);
    return doc.text_window();
  }

  fs::path root_;
  ComPtr<FakePreferences> prefs_;
  std::unique_ptr<SavedStyleValues> style_;  // the job's; puts the style back at the end
};

TEST_F(DeferredListTest, AGoodListSetsTheStyleAndTheLinkAndIsTranslatedFromItsBody) {
  const std::string dictionary = (root_ / "JCtTranslation" / "user.zdujct").string();
  // Covers several rules at once: dictionary numbers start at 1 in the list and at 0 in the style,
  // number 2 is left out and leaves a gap, and a link may itself contain "=". The empty line ends
  // the settings.
  auto doc = Prepared(
      ";HNEJ VNT 1.0\n; a comment\nNumberOfDictionaries=3\nDictionary1=" + dictionary +
      "\nDictionary3=plain.zdujct\nAVS=best\nLSTR=weak\nURL1=http://example.org/a?b=1&c=\"2\"\n"
      "URL1=https://example.org/x=y\n\n私は学生です。\n");
  EXPECT_EQ(prefs_->values, (std::map<std::u16string, std::u16string>{
                                {u"Dictionary_0", ToUtf16(dictionary)},
                                {u"Dictionary_2", u"plain.zdujct"},
                                {u"TranslationSpeed", u"100"},
                                {u"LearningStrength", u"Weak"}}));
  EXPECT_TRUE(doc->include_header());
  EXPECT_EQ(doc->source_url(), "https://example.org/x=y");  // the later line wins
  EXPECT_EQ(Body(*doc), u"私は学生です。\r\n");
}

TEST_F(DeferredListTest, HostileListsAreRefusedBeforeTheStyleIsTouched) {
  // Lies beside the JCtTranslation folder, not in it. The first three cases reach it by its full
  // path, by "..", and by a path that enters a subfolder before climbing out.
  const std::string outside = (root_ / "elsewhere.zdujct").string();
  const std::string cases[] = {
      "NumberOfDictionaries=1\nDictionary1=" + outside + "\n",
      "NumberOfDictionaries=1\nDictionary1=../elsewhere.zdujct\n",
      "NumberOfDictionaries=1\nDictionary1=sub/../../elsewhere.zdujct\n",
      "NumberOfDictionaries=1\nDictionary1=/etc/passwd\n",
      "NumberOfDictionaries=100000\n",                         // a count beyond any style
      "URL1=http://" + std::string(TextDoc::kMaxListLineBytes, 'a') + "\n",  // an over-long line
      [] {
        std::string many;
        // The "<=" makes one line more than the limit allows.
        for (std::size_t i = 0; i <= TextDoc::kMaxListSettingLines; ++i) many += "K=V\n";
        return many;
      }(),
  };
  for (const std::string& settings : cases) {
    SCOPED_TRACE(settings.substr(0, 60));
    EXPECT_THROW(Prepared(";HNEJ VNT 1.0\n" + settings + "\ntext\n"), CorruptFile);
    // The object is shared by all the cases, so a single early write by one of them would show
    // here.
    EXPECT_TRUE(prefs_->values.empty());
  }
}

// A link of another kind does not make the list refused: preparation succeeds, but without a
// header and with an empty source URL. The scheme is matched ignoring case and the link is kept as
// written; a control character in it is enough to drop it.
TEST_F(DeferredListTest, OnlyWebAndFileLinksAreKept) {
  struct Case {
    const char* url;
    bool kept;
  };
  const Case cases[] = {{"http://a.example/", true},   {"HTTPS://a.example/", true},
                        {"file:///tmp/a.html", true},  {"javascript:alert(1)", false},
                        {"ftp://a.example/", false},   {"http://a.example/\x01", false},
                        {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto doc = Prepared(std::string(";HNEJ VNT 1.0\nURL1=") + c.url + "\n\ntext\n");
    EXPECT_EQ(doc->include_header(), c.kept);
    EXPECT_EQ(doc->source_url(), c.kept ? c.url : "");
  }
  // The link here is acceptable, so only the IncludeHeader line can switch the header off.
  auto no_header = Prepared(";HNEJ VNT 1.0\nURL1=http://a.example/\nIncludeHeader=no\n\nt\n");
  EXPECT_FALSE(no_header->include_header());
}

// The first line must end in a bare LF to mark a list. With CR LF the same bytes are ordinary
// text: no setting is applied, and the header and setting lines become part of the body.
TEST_F(DeferredListTest, AHeaderEndingInCrLfIsNoListButText) {
  auto doc = Prepared(";HNEJ VNT 1.0\r\nAVS=best\r\n\r\n私は学生です。\r\n");
  EXPECT_TRUE(prefs_->values.empty());
  EXPECT_EQ(doc->code_page(), 65001);
  EXPECT_EQ(Body(*doc), u";HNEJ VNT 1.0\r\nAVS=best\r\n\r\n私は学生です。\r\n");
}

}  // namespace
}  // namespace pellam::batch
