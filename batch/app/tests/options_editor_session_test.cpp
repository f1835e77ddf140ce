// Editing a style in an options editor: what ends the wait (the editor's
// report, the editor letting go of the notifier, the program quitting),
// what the result says (whether the preferences changed), and that the
// owner window is disabled meanwhile and enabled again on every way out.
// The editors are objects of this process, and the stand-in options editor
// in a process of its own (closed by its caller, and killed).
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include <signal.h>

#include <string>

#include "batch/app/options_editor_session.h"
#include "common/testing/fake_preferences.h"
#include "interfaces/applet_editors.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/transport/class_registration.h"
#include "platform/testing/program_run.h"

namespace pellam::batch {
namespace {

using engine::testing::FakePreferences;

// What the editor does once it is shown, from the event loop.
enum class Behaviour {
  kChangeAndReport,  // writes an option, then reports
  kReport,           // reports without a change
  kLetGo,            // drops the notifier without a word
  kKeepSilent,       // holds the notifier and never reports
  kFailShow,         // refuses to show
};

// ShowPreferencesDialog keeps the notifier, posts the chosen behaviour to the event loop and
// returns at once. The rest therefore happens while StartOptionsEditor is already waiting, as with
// a real editor window. The public members are what the tests inspect afterwards.
class FakeEditor final : public ComObject<FakeEditor, DispatchImpl<IPreferencesEditor>> {
 public:
  explicit FakeEditor(Behaviour behaviour, QWidget* owner = nullptr)
      : behaviour_(behaviour), owner_(owner) {}

  HRESULT Show(VARIANT_BOOL) override { return S_OK; }
  // Says "not modified" in every behaviour, so the true result expected after a change can't come
  // from this flag.
  HRESULT get_Modified(VARIANT_BOOL* modified) override {
    *modified = VARIANT_FALSE;
    return S_OK;
  }
  // The temporary ComPtr takes a reference and Detach gives it to the caller, who must release it;
  // `preferences` keeps its own.
  HRESULT get_Preferences(IDispatch** out) override {
    *out = ComPtr<IDispatch>(preferences).Detach();
    return S_OK;
  }
  HRESULT put_Preferences(IDispatch* prefs) override {
    preferences = prefs;
    return S_OK;
  }
  HRESULT ClosePreferencesDialog() override { return S_OK; }
  HRESULT ShowPreferencesDialog(LONG, BSTR, IDispatch* notifier, LONG) override {
    if (behaviour_ == Behaviour::kFailShow) return E_ACCESSDENIED;
    // This reference decides how the wait can end: resetting it is the "letting go" of kLetGo, and
    // kKeepSilent holds on to it.
    ComPtr<IDispatch>(notifier).As(&notifier_);
    // A zero timer fires only once control is back in the event loop. `keep` holds a reference to
    // the editor, so `this` stays valid until the lambda has run.
    QTimer::singleShot(0, [this, keep = ComPtr<IDispatch>(this)] {
      // Sampled from inside the wait, the only time the owner should be disabled; without an owner
      // it stays false.
      owner_disabled_while_open = owner_ && !owner_->isEnabled();
      if (behaviour_ == Behaviour::kChangeAndReport) {
        // The write goes to the object received through put_Preferences, so the session can see
        // the change in the preferences it passed in.
        ComPtr<ITranslationPreferences2> prefs;
        ASSERT_EQ(preferences.As(&prefs), S_OK);
        ASSERT_EQ(prefs->put_Preference(Bstr(u"Spacing").Get(), Bstr(u"1").Get()), S_OK);
      }
      if (behaviour_ == Behaviour::kChangeAndReport || behaviour_ == Behaviour::kReport) {
        notifier_->NoteShowPreferencesDialogFinished(static_cast<IPreferencesEditor*>(this));
      }
      // The notifier goes only after the report, so in the reporting cases the report comes first
      // and the release can't be mistaken for an editor that gave up.
      if (behaviour_ != Behaviour::kKeepSilent) notifier_.reset();
    });
    return S_OK;
  }

  ComPtr<IDispatch> preferences;
  bool owner_disabled_while_open = false;

 private:
  Behaviour behaviour_;
  QWidget* owner_;
  ComPtr<IPreferencesEditorNotifier> notifier_;
};

struct Case {
  const char* name;
  Behaviour behaviour;
  bool changed;
};

TEST(OptionsEditorSessionTest, TheWaitEndsAndTellsWhetherThePreferencesChanged) {
  const Case cases[] = {
      {"change and report", Behaviour::kChangeAndReport, true},
      {"report without a change", Behaviour::kReport, false},
      {"let go of the notifier", Behaviour::kLetGo, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget owner;
    const auto prefs = MakeComObject<FakePreferences>();
    const auto editor = MakeComObject<FakeEditor>(c.behaviour, &owner);
    // The quit function always answers false, so only the editor can end this wait.
    const bool changed = StartOptionsEditor(&owner, static_cast<IPreferencesEditor*>(editor.Get()),
                                            prefs.Get(), u"Work", [] { return false; });
    EXPECT_EQ(changed, c.changed);
    EXPECT_TRUE(editor->owner_disabled_while_open);
    EXPECT_TRUE(owner.isEnabled());
    // The editor must have been given the caller's own object, not a copy, or its edits would be
    // lost.
    EXPECT_EQ(editor->preferences.Get(), static_cast<IDispatch*>(prefs.Get()));
  }
}

TEST(OptionsEditorSessionTest, AnEditorThatNeverReportsEndsWhenTheProgramQuits) {
  QWidget owner;
  const auto prefs = MakeComObject<FakePreferences>();
  const auto editor = MakeComObject<FakeEditor>(Behaviour::kKeepSilent, &owner);
  bool quitting = false;
  // The flag turns from within the event loop, so the call returns only if it keeps processing
  // events and asks the quit function again. The editor itself never ends this wait.
  QTimer::singleShot(100, [&] { quitting = true; });
  EXPECT_FALSE(StartOptionsEditor(&owner, static_cast<IPreferencesEditor*>(editor.Get()),
                                  prefs.Get(), u"Work", [&] { return quitting; }));
  EXPECT_TRUE(editor->owner_disabled_while_open);
  EXPECT_TRUE(owner.isEnabled()) << "the program is not left disabled";
}

TEST(OptionsEditorSessionTest, FailuresRaiseAndEnableTheOwner) {
  QWidget owner;
  const auto prefs = MakeComObject<FakePreferences>();
  // Not an options editor at all.
  const auto not_an_editor = MakeComObject<FakePreferences>();
  // A try block instead of EXPECT_THROW, so that the HRESULT carried by the exception can be
  // checked too; ADD_FAILURE catches a normal return.
  try {
    StartOptionsEditor(&owner, not_an_editor.Get(), prefs.Get(), u"Work", {});
    ADD_FAILURE() << "an object without the editor's interface was used";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_NOINTERFACE);
  }
  EXPECT_TRUE(owner.isEnabled());
  // This failure comes later than the previous one: the object is an editor, but showing it fails.
  // The owner must be enabled on this way out as well.
  const auto refusing = MakeComObject<FakeEditor>(Behaviour::kFailShow, &owner);
  try {
    StartOptionsEditor(&owner, static_cast<IPreferencesEditor*>(refusing.Get()), prefs.Get(),
                       u"Work", {});
    ADD_FAILURE() << "a refused show was not raised";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_ACCESSDENIED);
  }
  EXPECT_TRUE(owner.isEnabled());
  // Without an owner window nothing is disabled.
  const auto editor = MakeComObject<FakeEditor>(Behaviour::kReport);
  EXPECT_FALSE(StartOptionsEditor(nullptr, static_cast<IPreferencesEditor*>(editor.Get()),
                                  prefs.Get(), u"Work", {}));
}

// The stand-in options editor, started by the bus, on the preferences of the
// stand-in Japanese to English engine.
class EditorProcessTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of this fixture: the ProgIDs that SetUp looks up exist only
  // after both programs have registered themselves.
  static void SetUpTestSuite() {
    for (const char* program : {"P21JETranslationEngine", "P21EJPreferencesEditor"}) {
      ASSERT_EQ(
          testing::RunProgram(std::string(PELLAM_BIN_DIR) + "/" + program + " -RegServer").status,
          0);
    }
  }
  // CLSCTX_LOCAL_SERVER asks for servers in processes of their own. The engine is needed only to
  // hand out its default preferences; its pointer is released when SetUp ends, while prefs_ and
  // editor_ live as long as the test.
  void SetUp() override {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"P21JETranslationEngine.TranslationEngine", &clsid), S_OK);
    ComPtr<ITranslationEngine3> engine;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ITranslationEngine3,
                               reinterpret_cast<void**>(engine.GetAddressOf())),
              S_OK);
    ASSERT_EQ(engine->GetDefaultPreferences(prefs_.GetAddressOf()), S_OK);
    ASSERT_EQ(CLSIDFromProgID(u"P21EJPreferencesEditor.Application.1", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IPreferencesEditor,
                               reinterpret_cast<void**>(editor_.GetAddressOf())),
              S_OK);
  }
  // The editor's process, from the bus.
  static int EditorPid() {
    // The name has an owner only while the editor runs, which the object created in SetUp ensures.
    // From a reply containing "uint32 4711", the seven characters of "uint32 " are skipped and
    // stoi reads 4711. No match gives 0.
    const testing::ProgramRun run = testing::RunProgram(
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.GetConnectionUnixProcessID "
        "string:org.pellam.Server.P21EJPreferencesEditor");
    const std::size_t at = run.out.find("uint32 ");
    return at == std::string::npos ? 0 : std::stoi(run.out.substr(at + 7));
  }

  ComPtr<IDispatch> prefs_;
  ComPtr<IPreferencesEditor> editor_;
};

TEST_F(EditorProcessTest, ClosedByItsCallerItReportsWithoutAChange) {
  QWidget owner;
  // Fires inside the wait, while StartOptionsEditor is still on the stack, and closes the dialog
  // through the same interface pointer.
  QTimer::singleShot(200, [&] { EXPECT_EQ(editor_->ClosePreferencesDialog(), S_OK); });
  // Caught here only so that a failure shows the HRESULT in hex.
  try {
    EXPECT_FALSE(
        StartOptionsEditor(&owner, editor_.Get(), prefs_.Get(), u"Default", [] { return false; }));
  } catch (const HresultException& e) {
    ADD_FAILURE() << std::hex << e.hr();
  }
  EXPECT_TRUE(owner.isEnabled());
}

TEST_F(EditorProcessTest, AnEditorWhoseProcessEndsEndsTheWait) {
  QWidget owner;
  const int pid = EditorPid();
  // This must stop the test: kill() with pid 0 would send SIGKILL to the test program's own
  // process group.
  ASSERT_GT(pid, 0);
  QTimer::singleShot(200, [&] {
    // Checked just before the kill, so the enabled owner at the end is a real change of state.
    EXPECT_FALSE(owner.isEnabled());
    ::kill(pid, SIGKILL);
  });
  // The killed process can neither report nor release the notifier itself, so the wait has to
  // notice that the process is gone. That counts as "no change".
  EXPECT_FALSE(
      StartOptionsEditor(&owner, editor_.Get(), prefs_.Get(), u"Default", [] { return false; }));
  EXPECT_TRUE(owner.isEnabled()) << "the program is not left disabled";
}

}  // namespace
}  // namespace pellam::batch
