// Starting the stand-in editor programs through the engine object suite: the
// first start on a file runs the editor's process, which opens the file and
// registers in the running object table; a second start on the same file
// finds that editor and starts nothing; another file gets another editor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/app/app_exceptions.h"
#include "framework/engines/engine_config.h"
#include "framework/engines/translation_engine_object_suite.h"
#include "interfaces/applet.h"
#include "interfaces/applet_editors.h"
#include "interfaces/engine_pairs.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/running_object_table.h"

namespace pellam::framework {
namespace {

namespace fs = std::filesystem;

// Holds one engine object suite per test. googletest builds a new fixture object for each test,
// after SetUpTestSuite has run, so suite_ can look up its engine through programs that are already
// registered. The helpers check the calls they make themselves, which keeps the tests to the order
// of starts, table lookups and quits.
class EditorProcessTest : public ::testing::Test {
 protected:
  // COM is initialized before the interface registrations and the programs, since the tests make
  // COM calls from this thread. Each ASSERT leaves this function on failure, so a program that
  // cannot register stops the ones after it.
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterEngineInterfaces();
    RegisterAppletIdl();
    RegisterAppletEditorsIdl();
    const std::string bin = std::string(PELLAM_BIN_DIR);
    for (const char* program :
         {"P21TranslationEngineLocator", "P21JCtTranslationEngine", "P21JxCDictionaryBrowser",
          "P21MultiTMAEditor", "P21EJTMAEditor", "P21JETMAEditor"}) {
      // std::system waits for the program to end, so its registration is complete before the next
      // one runs. Any exit status but 0 counts as a failed registration, and the program's name is
      // added to the message.
      ASSERT_EQ(std::system((bin + "/" + program + " -RegServer").c_str()), 0) << program;
    }
  }

  // Creates the file or replaces its old content. The stream is a temporary destroyed at the end
  // of its statement, so the text is flushed and the file closed before an editor in another
  // process opens it. Binary mode keeps the line ends as given.
  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path file = fs::temp_directory_path() / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  // The copy into a u16string supplies the terminating null that CLSIDFromProgID reads up to; a
  // string_view does not promise one.
  static CLSID ClassOf(std::u16string_view progid) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(std::u16string(progid).c_str(), &clsid), S_OK);
    return clsid;
  }

  // COM guarantees equal pointers for the same object only when both were asked for as IUnknown.
  // Two IDispatch pointers to one editor may differ, so the tests compare editors through this.
  static ComPtr<IUnknown> Identity(const ComPtr<IDispatch>& editor) {
    ComPtr<IUnknown> identity;
    EXPECT_EQ(editor.As(&identity), S_OK);
    return identity;
  }

  // Ends an editor's process: it closes its file and leaves the table.
  static void Quit(const ComPtr<IDispatch>& editor) {
    ComPtr<IPellamAppletInterface> applet;
    // An ASSERT here leaves only this helper; the calling test goes on with its next statement.
    ASSERT_EQ(editor.As(&applet), S_OK);
    LONG result = -1;
    EXPECT_EQ(applet->Quit(&result), S_OK);
  }

  // Built anew for each test, so no test depends on a suite object used by an earlier one.
  TranslationEngineObjectSuite suite_{FindEngineForLanguagePair("Japanese to ChineseT")};
};

TEST_F(EditorProcessTest, UserDictionaryEditorIsStartedOnceForAFile) {
  const fs::path file = Write("Words.txt", "word\tentry\n");
  const CLSID clsid = ClassOf(suite_.specification().GetUserDictionaryEditorProgID());

  const ComPtr<IDispatch> first = suite_.StartUserDictionaryEditor(file);
  // The pointer is checked with ASSERT because the lines below call through it.
  ASSERT_TRUE(first);
  ComPtr<IUserDictionaryEditor> typed;
  ASSERT_EQ(first.As(&typed), S_OK);
  Bstr name;
  ASSERT_EQ(typed->get_FileName(name.Receive()), S_OK);
  EXPECT_EQ(BstrView(name.Get()), file.u16string());
  ComPtr<IUnknown> registered;
  // Asks the table directly with the editor's class and the file, without going through the suite.
  // Equal identities then show that the registered object is the editor the suite returned, not
  // merely one for the same file.
  ASSERT_EQ(GetActiveFileObject(clsid, file, registered.GetAddressOf()), S_OK);
  EXPECT_EQ(registered.Get(), Identity(first).Get());

  // Found through the table: the same editor, no second process.
  const ComPtr<IDispatch> again = suite_.StartUserDictionaryEditor(file);
  EXPECT_EQ(Identity(again).Get(), Identity(first).Get());

  // Another file: another editor.
  const fs::path other_file = Write("Other.txt", "other\n");
  const ComPtr<IDispatch> other = suite_.StartUserDictionaryEditor(other_file);
  EXPECT_NE(Identity(other).Get(), Identity(first).Get());

  // Two quits are enough for three starts, because the second start returned the first editor.
  Quit(first);
  Quit(other);
  // The variable still holds the editor from the earlier lookup, so that reference is released
  // before the address is reused. MK_E_UNAVAILABLE shows that the entry is gone once Quit has
  // returned.
  EXPECT_EQ(GetActiveFileObject(clsid, file, registered.ReleaseAndGetAddressOf()),
            MK_E_UNAVAILABLE);
}

// Each TMA editor is chosen by the file's suffix, opens the file's URL and
// is found again on the second start.
TEST_F(EditorProcessTest, TmaEditorsAreStartedOnceForAFile) {
  // The ProgID serves only the lookup in the table. The suite gets nothing but the file, so a
  // wrong choice by suffix shows up as a failed lookup under the expected class.
  struct Case {
    std::string name;
    std::u16string_view progid;
  };
  const Case cases[] = {
      {"Examples.zdmjct", u"P21MultiTMAEditor.Application"},
      {"Examples.zdmej", u"P21EJTMAEditor.Application"},
      {"Examples.zdmje", u"P21JETMAEditor.Application"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Write(c.name, "source\ttarget\n");
    const ComPtr<IDispatch> first = suite_.StartTmaEditor(file);
    ASSERT_TRUE(first);
    ComPtr<ITmaEditor> typed;
    ASSERT_EQ(first.As(&typed), S_OK);
    Bstr url;
    ASSERT_EQ(typed->get_FileUrl(url.Receive()), S_OK);
    EXPECT_EQ(BstrView(url.Get()), u"file://" + file.u16string());
    ComPtr<IUnknown> registered;
    ASSERT_EQ(GetActiveFileObject(ClassOf(c.progid), file, registered.GetAddressOf()), S_OK);
    EXPECT_EQ(registered.Get(), Identity(first).Get());

    const ComPtr<IDispatch> again = suite_.StartTmaEditor(file);
    EXPECT_EQ(Identity(again).Get(), Identity(first).Get());
    // Ends the editor before the next round, so one suffix's process does not outlive its case.
    Quit(first);
  }
}

TEST_F(EditorProcessTest, AMissingTmaFileFailsAndLeavesNoEditor) {
  // No test writes a file of this name; the case needs it to be absent from the temporary folder.
  const fs::path file = fs::temp_directory_path() / "Missing.zdmjct";
  try {
    (void)suite_.StartTmaEditor(file);
    // FAIL leaves the test, so the table is looked at only after the expected exception was
    // caught.
    FAIL() << "no exception";
  } catch (const HresultException& error) {
    EXPECT_EQ(error.hr(), STG_E_FILENOTFOUND);
  }
  ComPtr<IUnknown> registered;
  EXPECT_EQ(GetActiveFileObject(ClassOf(u"P21MultiTMAEditor.Application"), file,
                                registered.GetAddressOf()),
            MK_E_UNAVAILABLE);
}

// A user dictionary the editor cannot open fails the start and leaves no
// editor behind; a relative name is opened from the caller's folder.
TEST_F(EditorProcessTest, UserDictionaryEditorStartFailsOnAMissingFileAndTakesRelativeNames) {
  const CLSID clsid = ClassOf(suite_.specification().GetUserDictionaryEditorProgID());
  const fs::path missing = fs::temp_directory_path() / "Missing.txt";
  try {
    (void)suite_.StartUserDictionaryEditor(missing);
    FAIL() << "no exception";
  } catch (const HresultException& error) {
    // Any failure code is accepted here, while the TMA test above asks for STG_E_FILENOTFOUND
    // itself.
    EXPECT_TRUE(FAILED(error.hr()));
  }
  ComPtr<IUnknown> registered;
  EXPECT_EQ(GetActiveFileObject(clsid, missing, registered.GetAddressOf()), MK_E_UNAVAILABLE);

  const fs::path file = Write("Relative.txt", "word\n");
  const fs::path previous = fs::current_path();
  // The current folder belongs to the whole process, so it is changed just for the start and then
  // put back for the code that follows.
  fs::current_path(file.parent_path());
  const ComPtr<IDispatch> editor = suite_.StartUserDictionaryEditor("Relative.txt");
  fs::current_path(previous);
  ComPtr<IUserDictionaryEditor> typed;
  ASSERT_EQ(editor.As(&typed), S_OK);
  Bstr name;
  ASSERT_EQ(typed->get_FileName(name.Receive()), S_OK);
  // The editor reports the full path. "Relative.txt" started from /tmp must come back as
  // /tmp/Relative.txt, although the editor runs in a process of its own.
  EXPECT_EQ(BstrView(name.Get()), file.u16string());
  Quit(editor);
}

TEST_F(EditorProcessTest, AnUnregisteredEditorIsReportedByName) {
  const std::string program = std::string(PELLAM_BIN_DIR) + "/P21JETMAEditor";
  ASSERT_EQ(std::system((program + " -UnregServer").c_str()), 0);
  const fs::path file = Write("Examples.zdmje", "source\ttarget\n");
  try {
    (void)suite_.StartTmaEditor(file);
    // ADD_FAILURE records the failure and goes on, where FAIL would return. The program must still
    // be registered again below, or later tests would not find this editor.
    ADD_FAILURE() << "no exception";
  } catch (const AppletCreationErrorCannotBeFound& error) {
    // The exception carries a general name for the kind of editor, not the ProgID of the one that
    // was missing.
    EXPECT_EQ(error.name, u"TMA Browser");
  }
  // Puts back what the test removed; the slash spelling of the switch is accepted as well as the
  // dash. The start that follows uses the same suite object, which shows that the earlier failure
  // does not stick to it.
  ASSERT_EQ(std::system((program + " /RegServer").c_str()), 0);
  const ComPtr<IDispatch> editor = suite_.StartTmaEditor(file);
  ASSERT_TRUE(editor);
  Quit(editor);
}

}  // namespace
}  // namespace pellam::framework
