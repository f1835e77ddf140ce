// The stand-in options editor in this process: its window lists the style's
// options (a check box for "0"/"1", a line box otherwise); OK writes only
// what the user changed and reports, Cancel and closing the window write
// nothing and report; the notifier hears once; a second show while open is
// refused. PELLAM_SCREENSHOT_DIR=<folder> keeps a picture of the window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <map>
#include <string>

#include "interfaces/applet_editors.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "standins/editors/editor_identities.h"
#include "standins/editors/preferences_editor_object.h"

namespace pellam::standins {
namespace {

// A style: named values, every put counted as a change.
class Style final : public ComObject<Style, DispatchImpl<ITranslationPreferences2>> {
 public:
  // Sorted by name, so the tags come out as Dictionary_0, HTML, Spacing whatever order they were
  // given in.
  std::map<std::u16string, std::u16string> values;
  // Counts calls, not differences: writing back an equal value still adds one, which lets a test
  // catch a needless write.
  int puts = 0;

  // An unknown name gives E_INVALIDARG and leaves `*value` as it was.
  HRESULT get_Preference(BSTR name, BSTR* value) override {
    const auto found = values.find(std::u16string(BstrView(name)));
    if (found == values.end()) return E_INVALIDARG;
    *value = AllocBstr(found->second);
    return S_OK;
  }
  HRESULT put_Preference(BSTR name, BSTR value) override {
    ++puts;
    values[std::u16string(BstrView(name))] = std::u16string(BstrView(value));
    return S_OK;
  }
  HRESULT get_PreferenceTags(VARIANT* tags) override {
    std::vector<std::u16string> names;
    for (const auto& entry : values) names.push_back(entry.first);
    WStringVectorToVariantArray(names, tags);
    return S_OK;
  }
  // Follows the put calls alone; values filled in directly leave it at 0.
  HRESULT get_ChangeCount(UINT* count) override {
    *count = static_cast<UINT>(puts);
    return S_OK;
  }
  // The rest of the interface refuses with E_NOTIMPL and leaves its out-parameters unwritten.
  HRESULT ClearPreference(BSTR) override { return E_NOTIMPL; }
  HRESULT ClearAllPreferences() override { return E_NOTIMPL; }
  HRESULT IncrementChangeCount() override { return E_NOTIMPL; }
  HRESULT Clone(IDispatch**) override { return E_NOTIMPL; }
  HRESULT MergeInPreferences(IDispatch*) override { return E_NOTIMPL; }
  HRESULT Validate(IDispatch*) override { return E_NOTIMPL; }
  HRESULT ValidateDictionary(BSTR, IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_DictionarySuffixes(VARIANT*) override { return E_NOTIMPL; }
  HRESULT IsSystemDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsTechnicalDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsUserDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsTMADictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsSEFDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsPreEditDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsPostEditDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
};

// Records how often the end of editing was reported and by whom, so that a missing report (0) and
// a doubled one (2) both show up.
class Notifier final : public ComObject<Notifier, DispatchImpl<IPreferencesEditorNotifier>> {
 public:
  HRESULT NoteShowPreferencesDialogFinished(IDispatch* editor) override {
    ++calls;
    from = editor;
    return S_OK;
  }
  int calls = 0;
  ComPtr<IDispatch> from;
};

// The result is dereferenced unchecked, so this name has to stay in the identity table.
const EditorIdentity& Identity() {
  return *FindEditorIdentity("P21EJPreferencesEditor");
}

// Two "0"/"1" values give check boxes and the file name a line box. The map is filled directly,
// not through put_Preference, so `puts` starts at 0.
ComPtr<Style> MakeStyle() {
  auto style = MakeComObject<Style>();
  style->values = {{u"HTML", u"0"}, {u"Spacing", u"1"}, {u"Dictionary_0", u"Work.zduej"}};
  return style;
}

// Does nothing when the variable is unset. Saving creates no folders, so the folder must exist
// already; a failed save fails the test but lets it run on.
void SaveScreenshot(QWidget& window, const char* name) {
  if (const char* folder = std::getenv("PELLAM_SCREENSHOT_DIR")) {
    EXPECT_TRUE(window.grab().save(QString::fromStdString(std::string(folder) + "/" + name)));
  }
}

TEST(PreferencesEditorTest, OkWritesTheChangedOptionsAndReports) {
  const ComPtr<Style> style = MakeStyle();
  const auto editor = MakeComObject<PreferencesEditorObject>(Identity());
  const auto notifier = MakeComObject<Notifier>();
  ASSERT_EQ(editor->put_Preferences(style.Get()), S_OK);
  ASSERT_EQ(editor->ShowPreferencesDialog(0, Bstr(u"Work").Get(), notifier.Get(), 0), S_OK);
  PreferencesEditorWindow* window = editor->window();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Work"));
  ASSERT_NE(window->check_box(u"HTML"), nullptr);
  EXPECT_FALSE(window->check_box(u"HTML")->isChecked());
  EXPECT_TRUE(window->check_box(u"Spacing")->isChecked());
  ASSERT_NE(window->line_box(u"Dictionary_0"), nullptr);
  EXPECT_EQ(window->line_box(u"Dictionary_0")->text(), QStringLiteral("Work.zduej"));
  // Made while the first window is open. The refused show must not report either, which the count
  // of 1 after OK confirms.
  EXPECT_EQ(editor->ShowPreferencesDialog(0, nullptr, notifier.Get(), 0), E_UNEXPECTED)
      << "one editing at a time";

  // The click flips HTML from "0" to "1". Spacing is left alone so that the put count can tell the
  // changed options from all three.
  window->check_box(u"HTML")->click();
  window->line_box(u"Dictionary_0")->setText(QStringLiteral("Other.zduej"));
  // Taken before OK, while the window is still there with the edits in it.
  SaveScreenshot(*window, "P21EJPreferencesEditor.png");
  // QTest delivers the click synchronously, so the checks below need no run of the event loop.
  QTest::mouseClick(window->buttons().button(QDialogButtonBox::Ok), Qt::LeftButton);

  EXPECT_EQ(style->values[u"HTML"], u"1");
  EXPECT_EQ(style->values[u"Dictionary_0"], u"Other.zduej");
  EXPECT_EQ(style->puts, 2) << "the unchanged option is not written";
  EXPECT_EQ(notifier->calls, 1);
  // Pointers to different bases of one object can differ, so the editor is cast to IDispatch, the
  // type the notifier stored.
  EXPECT_EQ(notifier->from.Get(), static_cast<IDispatch*>(editor.Get()));
  // Starts false so that a getter returning S_OK without writing would be caught.
  VARIANT_BOOL modified = VARIANT_FALSE;
  EXPECT_EQ(editor->get_Modified(&modified), S_OK);
  EXPECT_EQ(modified, VARIANT_TRUE);
  QCoreApplication::processEvents();  // the window goes from the loop
  EXPECT_EQ(editor->window(), nullptr);
}

// Each way of leaving gets its own style, editor and notifier, so the counts start at 0 in each
// pass.
TEST(PreferencesEditorTest, CancelAndClosingWriteNothingAndReportOnce) {
  enum class Way { kCancelButton, kCloseWindow, kCallerCloses };
  for (Way way : {Way::kCancelButton, Way::kCloseWindow, Way::kCallerCloses}) {
    // Labels failures 0, 1 or 2 for the cancel button, the window's close and the caller's close.
    SCOPED_TRACE(static_cast<int>(way));
    const ComPtr<Style> style = MakeStyle();
    const auto editor = MakeComObject<PreferencesEditorObject>(Identity());
    const auto notifier = MakeComObject<Notifier>();
    ASSERT_EQ(editor->put_Preferences(style.Get()), S_OK);
    ASSERT_EQ(editor->ShowPreferencesDialog(0, nullptr, notifier.Get(), 0), S_OK);
    PreferencesEditorWindow* window = editor->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdU16String(), Identity().title) << "no name given";
    // Leaves an edit pending: Spacing goes from "1" to unchecked, so a wrong write would show as a
    // put and a changed value.
    window->check_box(u"Spacing")->click();
    switch (way) {
      case Way::kCancelButton:
        QTest::mouseClick(window->buttons().button(QDialogButtonBox::Cancel), Qt::LeftButton);
        break;
      case Way::kCloseWindow:
        window->close();
        break;
      case Way::kCallerCloses:
        EXPECT_EQ(editor->ClosePreferencesDialog(), S_OK);
        break;
    }
    EXPECT_EQ(style->puts, 0);
    EXPECT_EQ(style->values[u"Spacing"], u"1");
    EXPECT_EQ(notifier->calls, 1);
    // Closing again returns S_OK and sends no second report, so the count stays 1.
    EXPECT_EQ(editor->ClosePreferencesDialog(), S_OK) << "nothing left to close";
    EXPECT_EQ(notifier->calls, 1);
    // Lets the closed window go before the next pass opens another.
    QCoreApplication::processEvents();
  }
}

// Preferences must be set before showing: without put_Preferences the call fails and no window is
// made.
TEST(PreferencesEditorTest, NothingToShowWithoutPreferences) {
  const auto editor = MakeComObject<PreferencesEditorObject>(Identity());
  EXPECT_EQ(editor->ShowPreferencesDialog(0, nullptr, nullptr, 0), E_UNEXPECTED);
  EXPECT_EQ(editor->window(), nullptr);
}

}  // namespace
}  // namespace pellam::standins
