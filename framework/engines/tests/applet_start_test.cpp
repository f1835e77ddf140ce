// Starting the editors an engine names on a file: an editor already open on
// the file (registered in the running object table under its class and the
// file) is only shown; otherwise one is created, opened and shown. The
// editors here are objects of this process behind registered class objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/app_exceptions.h"
#include "framework/engines/engine_config.h"
#include "framework/engines/translation_engine_object_suite.h"
#include "interfaces/applet_editors.h"
#include "interfaces/engine_pairs.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/co_runtime.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/transport/running_object_table.h"
#include "platform/registry/reg_key.h"

namespace pellam::framework {
namespace {

// Stands in for a user dictionary editor: it remembers the last file opened and counts opens and
// shows, so a test can tell a newly opened editor from one merely brought forward.
class FakeUserDictionaryEditor final
    : public ComObject<FakeUserDictionaryEditor, DispatchImpl<IUserDictionaryEditor>> {
 public:
  HRESULT get_FileName(BSTR* out) override {
    *out = AllocBstr(file);
    return S_OK;
  }
  HRESULT OpenFile(BSTR name) override {
    file = BstrView(name);
    ++opens;
    return S_OK;
  }
  HRESULT Show(VARIANT_BOOL) override {
    ++shows;
    return S_OK;
  }
  std::u16string file;
  int opens = 0;
  int shows = 0;
};

// The TMA counterpart, which is given a URL instead of a path and stores it unchanged, so tests
// can compare its exact spelling.
class FakeTmaEditor final : public ComObject<FakeTmaEditor, DispatchImpl<ITmaEditor>> {
 public:
  HRESULT get_FileUrl(BSTR* out) override {
    *out = AllocBstr(url);
    return S_OK;
  }
  HRESULT OpenUrl(BSTR name) override {
    url = BstrView(name);
    ++opens;
    return S_OK;
  }
  HRESULT Close() override { return S_OK; }
  HRESULT Show(VARIANT_BOOL) override {
    ++shows;
    return S_OK;
  }
  std::u16string url;
  int opens = 0;
  int shows = 0;
};

// Keeps the preferences object it is given, so a test can check which one arrived. Show and the
// dialog methods record nothing.
class FakePreferencesEditor final
    : public ComObject<FakePreferencesEditor, DispatchImpl<IPreferencesEditor>> {
 public:
  HRESULT Show(VARIANT_BOOL) override { return S_OK; }
  HRESULT get_Modified(VARIANT_BOOL* modified) override {
    *modified = VARIANT_FALSE;
    return S_OK;
  }
  // Detach gives the caller a reference of its own, while the editor keeps the one in
  // `preferences`.
  HRESULT get_Preferences(IDispatch** out) override {
    *out = ComPtr<IDispatch>(preferences).Detach();
    return S_OK;
  }
  HRESULT put_Preferences(IDispatch* prefs) override {
    // Refusal returns before the assignment, so a refused editor holds no new preferences.
    if (refuse) return E_ACCESSDENIED;
    preferences = prefs;
    return S_OK;
  }
  HRESULT ClosePreferencesDialog() override { return S_OK; }
  HRESULT ShowPreferencesDialog(LONG, BSTR, IDispatch*, LONG) override { return E_NOTIMPL; }
  ComPtr<IDispatch> preferences;
  // Static because the suite creates the editor itself: the test has to choose the behaviour
  // before any instance exists.
  inline static bool refuse = false;
};

// A class object for `progid` in this process; every editor it made is kept.
template <typename Editor>
class EditorClass {
 public:
  // Sets up both halves of starting a class by ProgID: the registry value leads from the ProgID to
  // the CLSID, and the registered class object makes the editor for that CLSID.
  EditorClass(std::u16string_view progid, const CLSID& clsid) : clsid_(clsid) {
    auto key = RegKey::Create(HKEY_CLASSES_ROOT, std::u16string(progid) + u"\\CLSID");
    EXPECT_TRUE(key);
    if (key) {
      EXPECT_EQ(key->WriteString(u"", GuidToU16String(clsid_)), 0);
    }
    // The factory captures `this`, so this object must stay at the same address while the class
    // object is registered. Each editor is also kept in `made`, which lets a test read its
    // counters whatever the suite does with its own reference.
    auto factory = MakeComObject<ClassFactory>([this] {
      made.push_back(MakeComObject<Editor>());
      return ComPtr<IUnknown>(made.back()->Identity());
    });
    // REGCLS_MULTIPLEUSE lets one registration serve repeated creations; the preferences test
    // relies on it when it has a second editor made after a refusal.
    EXPECT_EQ(CoRegisterClassObject(clsid_, factory->Identity(), CLSCTX_LOCAL_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
  }
  // Ends new creations through this factory. The registry value written by the constructor stays
  // behind.
  ~EditorClass() { (void)CoRevokeClassObject(cookie_); }
  const CLSID& clsid() const { return clsid_; }

  std::vector<ComPtr<Editor>> made;

 private:
  CLSID clsid_;
  DWORD cookie_ = 0;
};

// Registers interfaces and servers once for the suite of tests, then gives each test its own
// object suite for the same language pair.
class AppletStartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SUCCEEDED also accepts S_FALSE, the answer when COM is already initialised on this thread.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterEngineInterfaces();
    RegisterAppletEditorsIdl();
    const std::string bin = std::string(PELLAM_BIN_DIR);
    // The servers register themselves when run with -RegServer. std::system waits for each to
    // exit, so both registrations are finished before a fixture looks for an engine.
    ASSERT_EQ(std::system((bin + "/P21TranslationEngineLocator -RegServer").c_str()), 0);
    ASSERT_EQ(std::system((bin + "/P21JCtTranslationEngine -RegServer").c_str()), 0);
  }

  // Initialised anew for every test, after SetUpTestSuite has run; locating the engine earlier
  // would find the registrations missing.
  TranslationEngineObjectSuite suite_{FindEngineForLanguagePair("Japanese to ChineseT")};
  std::filesystem::path folder_ = std::filesystem::temp_directory_path();
};

TEST_F(AppletStartTest, UserDictionaryEditorIsStartedOnceAndThenShown) {
  // The ProgID comes from the engine's specification, so the fake is registered under exactly the
  // name the suite will look up.
  EditorClass<FakeUserDictionaryEditor> editors(
      suite_.specification().GetUserDictionaryEditorProgID(),
      MakeGuid("5B0E1D3A-77A1-4C52-9E4B-2D7C0B6A1E01"));
  const std::filesystem::path file = folder_ / "Words.udic";

  const ComPtr<IDispatch> first = suite_.StartUserDictionaryEditor(file);
  ASSERT_EQ(editors.made.size(), 1u);
  EXPECT_EQ(editors.made[0]->file, file.u16string());
  EXPECT_EQ(editors.made[0]->shows, 1);

  // The editor registers itself as open on the file: no second one.
  DWORD cookie = 0;
  // The fake does not register itself, so the test does it on its behalf, under the editor's class
  // and the file. The keep-alive flag makes the table hold a strong reference until the cookie is
  // revoked.
  ASSERT_EQ(RegisterActiveFileObject(editors.made[0]->Identity(), editors.clsid(), file,
                                     ROTFLAGS_REGISTRATIONKEEPSALIVE, &cookie),
            S_OK);
  const ComPtr<IDispatch> again = suite_.StartUserDictionaryEditor(file);
  EXPECT_EQ(editors.made.size(), 1u);
  // Opens stays at 1 while shows goes from 1 to 2: the second start found the running editor and
  // skipped OpenFile.
  EXPECT_EQ(editors.made[0]->opens, 1);
  EXPECT_EQ(editors.made[0]->shows, 2);
  EXPECT_TRUE(again);
  (void)RevokeActiveObject(cookie, nullptr);
}

TEST_F(AppletStartTest, TmaEditorIsChosenBySuffixAndGetsAFileUrl) {
  // Two classes are registered so that the choice is visible: a ".tma" file must reach the editor
  // named by the specification, and a ".zdmej" file the one with the fixed ProgID.
  EditorClass<FakeTmaEditor> multi(suite_.specification().GetTMAEditorProgID(),
                                   MakeGuid("5B0E1D3A-77A1-4C52-9E4B-2D7C0B6A1E02"));
  EditorClass<FakeTmaEditor> ej(u"P21EJTMAEditor.Application",
                                MakeGuid("5B0E1D3A-77A1-4C52-9E4B-2D7C0B6A1E03"));

  const std::filesystem::path plain = folder_ / "Sentences.tma";
  (void)suite_.StartTmaEditor(plain);
  ASSERT_EQ(multi.made.size(), 1u);
  EXPECT_EQ(multi.made[0]->url, u"file://" + plain.u16string());
  EXPECT_EQ(multi.made[0]->shows, 1);

  // The suffix is matched without regard to case; the URL keeps the case.
  const std::filesystem::path upper = folder_ / "Pairs.ZDMEJ";
  (void)suite_.StartTmaEditor(upper);
  ASSERT_EQ(ej.made.size(), 1u);
  EXPECT_EQ(ej.made[0]->url, u"file://" + upper.u16string());

  // Open already: shown, not opened again.
  DWORD cookie = 0;
  // The table entry is made with the plain path, while the next start passes a file URL. The test
  // thus also requires both spellings to lead to the same running editor.
  ASSERT_EQ(RegisterActiveFileObject(ej.made[0]->Identity(), ej.clsid(), upper,
                                     ROTFLAGS_REGISTRATIONKEEPSALIVE, &cookie),
            S_OK);
  (void)suite_.StartTmaEditor(u"file://" + upper.u16string());
  EXPECT_EQ(ej.made.size(), 1u);
  // A single open with two shows proves that the URL form reused the first editor; a missed match
  // would have added a second entry to `made`.
  EXPECT_EQ(ej.made[0]->opens, 1);
  EXPECT_EQ(ej.made[0]->shows, 2);
  (void)RevokeActiveObject(cookie, nullptr);
}

TEST_F(AppletStartTest, AProgIdWithoutAClassIsReportedByName) {
  // The JE editor has no class registered here.
  try {
    (void)suite_.StartTmaEditor(folder_ / "x.zdmje");
    // FAIL leaves the test at once, so it is reached only when nothing was raised. An exception of
    // another type passes the handler and is reported by the test framework.
    FAIL() << "no exception";
  } catch (const AppletCreationErrorCannotBeFound& error) {
    EXPECT_EQ(error.name, u"TMA Browser");
  }
  // A class whose object cannot be created.
  auto key = RegKey::Create(HKEY_CLASSES_ROOT,
                            suite_.specification().GetUserDictionaryEditorProgID() + u"\\CLSID");
  ASSERT_TRUE(key);
  // The ProgID now leads to a CLSID for which this test registers no class object. The lookup
  // succeeds and the creation fails, which is why CannotBeStarted is expected here and
  // CannotBeFound above.
  ASSERT_EQ(key->WriteString(u"", u"{5B0E1D3A-77A1-4C52-9E4B-2D7C0B6A1E09}"), 0);
  try {
    (void)suite_.StartUserDictionaryEditor(folder_ / "Words.udic");
    FAIL() << "no exception";
  } catch (const AppletCreationErrorCannotBeStarted& error) {
    EXPECT_EQ(error.name, u"User Dictionary Editor");
  }
}

TEST_F(AppletStartTest, PreferencesEditorGetsTheSuitesPreferences) {
  // The engine's registry entry is found by its full name. The test changes the editor named
  // there, then builds new suites that pick up the change.
  const std::u16string entry = u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\" +
                               suite_.specification().GetFullName();
  auto key = RegKey::Open(HKEY_LOCAL_MACHINE, entry, KEY_ALL_ACCESS);
  ASSERT_TRUE(key);
  // Kept so that the last line can put the entry back; a value that was absent is restored as an
  // empty one.
  const std::u16string saved = key->ReadString(u"PreferencesEditor").value_or(u"");
  // The suite of the JCt engine naming `progid` as its preferences editor.
  const auto suite_naming = [&](std::u16string_view progid) {
    // EXPECT is used because ASSERT returns without a value, which does not compile in a lambda
    // that returns a suite. The write comes before the engine is located, so each suite is built
    // from the new value.
    EXPECT_EQ(key->WriteString(u"PreferencesEditor", progid), 0);
    return TranslationEngineObjectSuite(FindEngineForLanguagePair("Japanese to ChineseT"));
  };

  EXPECT_THROW(suite_naming(u"").GetPreferencesEditor(),
               TranslationPreferencesCreationErrorNotSupported);
  // An engine registered without an editor names only the version suffix.
  EXPECT_THROW(suite_naming(u".1").GetPreferencesEditor(),
               TranslationPreferencesCreationErrorNotSupported);
  // A complete ProgID with no class behind it is a different failure from having no usable ProgID:
  // the lookup is attempted and its miss is reported as CannotBeFound.
  EXPECT_THROW(suite_naming(u"PellamTest.MissingEditor").GetPreferencesEditor(),
               TranslationPreferencesCreationErrorCannotBeFound);

  EditorClass<FakePreferencesEditor> editors(u"PellamTest.PreferencesEditor",
                                             MakeGuid("5B0E1D3A-77A1-4C52-9E4B-2D7C0B6A1E04"));
  // One suite is used for all the calls that follow, because the test is about what it keeps
  // between them.
  TranslationEngineObjectSuite suite = suite_naming(u"PellamTest.PreferencesEditor");
  // An editor that refuses the preferences is not kept: the next call retries.
  FakePreferencesEditor::refuse = true;
  // The editor is created before it can refuse, so this failed call already adds the first entry
  // to `made`.
  EXPECT_THROW(suite.GetPreferencesEditor(), HresultException);
  FakePreferencesEditor::refuse = false;
  const ComPtr<IDispatch> editor = suite.GetPreferencesEditor();
  // Two editors: the refused one at index 0 and the accepted one at index 1. A count of 1 would
  // mean that the refused editor had been kept and reused.
  ASSERT_EQ(editors.made.size(), 2u);
  // Compares object pointers, so the editor must hold the suite's own preferences object and not
  // an equal copy.
  EXPECT_EQ(editors.made[1]->preferences, suite.GetPreferences());
  EXPECT_EQ(suite.GetPreferencesEditor(), editor);  // made once
  EXPECT_EQ(editors.made.size(), 2u);
  // The entry is machine-wide and outlives this test, so the saved editor name is written back for
  // whatever reads it next.
  EXPECT_EQ(key->WriteString(u"PreferencesEditor", saved), 0);
}

}  // namespace
}  // namespace pellam::framework
