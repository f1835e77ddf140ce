// The style chooser's logic: the current style taken from the owner (or the
// default style), choosing ignoring case, names shown anew after a rename,
// the in-document style's name in the UI languages.
#include "framework/choosers/option_chooser.h"

#include <gtest/gtest.h>

#include "common/prefs/translation_engine_prefs_file.h"
#include "framework/texts/ui_language_setting.h"
#include "framework/ui/tests/chooser_test_owner.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

using testing::ChooserTestOwner;
using testing::StylesOf;

// The owner's styles are stored under this pair, and it must match the registry key that Names()
// opens.
constexpr char kPair[] = "Japanese to English";

class CountingOptionChooser : public OptionChooser {
 public:
  using OptionChooser::OptionChooser;
  int changes = 0;

 protected:
  // Calls the base class first, so that counting does not replace what it does on a change.
  void OnCurrentStyleChanged() override {
    OptionChooser::OnCurrentStyleChanged();
    ++changes;
  }
};

class OptionChooserTest : public ::testing::Test {
 protected:
  void SetUp() override { owner_.pair = kPair; }
  // The registry and the UI language setting outlive each test's chooser, so both are put back
  // here lest one test's names or language reach the next.
  void TearDown() override {
    RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp");
    GetUiLanguageSetting().SetIndex(kUiEnglish);
  }
  // The "Name" key of the Japanese-to-English styles.
  static RegKey Names() {
    // The chooser reads its display names from this key, so a value written here shows up in
    // current_display_name() after the next read.
    return *RegKey::Create(HKEY_CURRENT_USER,
                           std::u16string(kTranslationEnginePrefsKey) +
                               u"\\Pellam2020 J to E Translation Engine 17.0\\Name");
  }
  ChooserTestOwner owner_;
};

TEST_F(OptionChooserTest, WithoutAnOwnerNothingIsListedOrChosen) {
  // The callable would supply two styles, but without an owner there is no pair to list them for.
  OptionChooser chooser(StylesOf({"", "Work"}));
  chooser.Reset();
  EXPECT_TRUE(chooser.styles().empty());
  EXPECT_EQ(chooser.current_style(), "");
}

TEST_F(OptionChooserTest, TheOwnersStyleWhenListedElseTheDefaultStyle) {
  // The last row names a listed style and still expects the default, because the owner throws
  // before its answer can be used.
  struct Case {
    const char* owners_style;
    bool throws;
    const char* current;
  } cases[] = {
      {"Work", false, "Work"},
      {"WORK", false, ""},  // listed only byte for byte
      {"Gone", false, ""},
      {"Work", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owners_style);
    owner_.styles[kPair] = c.owners_style;
    owner_.throw_style = c.throws;
    OptionChooser chooser(StylesOf({"", "Work", "Letters"}));
    chooser.SetOwner(&owner_, false);
    EXPECT_EQ(chooser.styles(), (std::vector<std::string>{"", "Work", "Letters"}));
    EXPECT_EQ(chooser.current_style(), c.current);
    // As with pairs, falling back to the default style is not reported to the owner.
    EXPECT_TRUE(owner_.style_calls.empty());
  }
}

TEST_F(OptionChooserTest, ChoosingTheCurrentStyleInAnyCaseDoesNotCallTheOwner) {
  owner_.styles[kPair] = "Work";
  CountingOptionChooser chooser(StylesOf({"", "Work", "Letters"}));
  chooser.SetOwner(&owner_, false);
  const int changes = chooser.changes;
  // Choosing ignores case, whereas the style taken from the owner must match exactly. "wORK"
  // therefore counts as the current "Work", and nothing is called or announced.
  chooser.SelectStyle("wORK");
  EXPECT_TRUE(owner_.style_calls.empty());
  EXPECT_EQ(chooser.changes, changes);

  chooser.SelectStyle("Letters");
  ASSERT_EQ(owner_.style_calls.size(), 1u);
  // The owner is told the pair together with the style, since it keeps one style for each pair.
  EXPECT_EQ(owner_.style_calls[0], (std::pair<std::string, std::string>{kPair, "Letters"}));
  EXPECT_EQ(chooser.current_style(), "Letters");
  EXPECT_EQ(chooser.changes, changes + 1);
}

TEST_F(OptionChooserTest, ARenamedStyleIsShownByItsNewName) {
  RegKey names = Names();
  // The value's name is the style's fixed name and its data the name shown. It is written before
  // SetOwner so that the first read finds it.
  ASSERT_EQ(names.WriteString(u"Work", u"仕事"), ERROR_SUCCESS);
  owner_.styles[kPair] = "Work";
  OptionChooser chooser(StylesOf({"", "Work"}));
  chooser.SetOwner(&owner_, false);
  EXPECT_EQ(chooser.current_display_name(), "仕事");
  ASSERT_EQ(names.WriteString(u"Work", u"仕事用"), ERROR_SUCCESS);
  // The current style stays "Work", so Reset has to read the display name again even though the
  // choice did not change.
  chooser.Reset();
  EXPECT_EQ(chooser.current_style(), "Work");
  EXPECT_EQ(chooser.current_display_name(), "仕事用");
}

TEST_F(OptionChooserTest, TheInDocumentStyleIsNamedInTheUiLanguage) {
  // No styles are listed: a display name can be asked for without the style being offered.
  OptionChooser chooser(StylesOf({}));
  chooser.SetOwner(&owner_, false);
  EXPECT_EQ(chooser.StyleDisplayName("!!!!!!!!"), "in Document");
  // The same chooser must answer in the new language at once, so the name cannot be kept from the
  // earlier call.
  GetUiLanguageSetting().SetIndex(kUiJapanese);
  EXPECT_EQ(chooser.StyleDisplayName("!!!!!!!!"), "文書固有");
  EXPECT_EQ(chooser.StyleDisplayName(""), "一般");  // a style without a name
  EXPECT_TRUE(OptionChooser::IsInDocumentStyle("!!!!!!!!"));
  // One mark fewer is an ordinary style name; the match is exact, not by prefix.
  EXPECT_FALSE(OptionChooser::IsInDocumentStyle("!!!!!!!"));
}

}  // namespace
}  // namespace pellam::framework
