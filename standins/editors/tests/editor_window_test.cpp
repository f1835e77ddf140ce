// The stand-in editors in this process on the offscreen platform: what a
// file shows, the running object table entry the suite finds them by, and
// the errors of bad files and URLs. Each editor's window is also saved to
// /tmp/fw4b-shots/<program>.png for a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/running_object_table.h"
#include "platform/text/utf.h"
#include "standins/editors/editor_document.h"
#include "standins/editors/tma_editor_object.h"
#include "standins/editors/user_dictionary_editor_object.h"

namespace pellam::standins {
namespace {

namespace fs = std::filesystem;

// Gives each test COM, files in the system's temporary folder and a lookup in the running object
// table. Files are left behind and written over by the next run, so the tests use names of their
// own.
class EditorWindowTest : public ::testing::Test {
 protected:
  // The static local initializes COM once per process; a later call checks the same result again.
  static void SetUpTestSuite() {
    static const HRESULT initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(initialized));
    RegisterAppletIdl();
    RegisterAppletEditorsIdl();
  }

  // Delivers what is still queued, so work an editor put off to the event loop does not spill into
  // the next test.
  void TearDown() override { QCoreApplication::sendPostedEvents(); }

  // Replaces a file of the same name. The temporary stream closes at the end of its statement, so
  // the bytes are on file before the path is returned; binary mode keeps "\r\n" as given.
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path file = folder_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  // Only S_OK counts as found, not other success codes. The reference obtained is dropped on
  // return, so asking does not keep an editor alive.
  static bool IsRegistered(const EditorIdentity& identity, const fs::path& file) {
    ComPtr<IUnknown> found;
    return GetActiveFileObject(identity.clsid, file, found.GetAddressOf()) == S_OK;
  }

  // `program` must be a name in the table; the row returned is static, so a test may keep the
  // reference.
  const EditorIdentity& Identity(std::string_view program) {
    const EditorIdentity* identity = FindEditorIdentity(program);
    EXPECT_NE(identity, nullptr);
    return *identity;
  }

  fs::path folder_ = fs::temp_directory_path();
};

TEST_F(EditorWindowTest, LinesAreReadAsUtf8Text) {
  struct Case {
    std::string bytes;
    std::vector<std::u16string> lines;
  };
  // An empty file has no lines, not one empty line. A final break ends its line without starting
  // another, so "one\ntwo\n" gives two lines, yet a second break in a row does give an empty one.
  const Case cases[] = {
      {"", {}},
      {"one\ntwo\n", {u"one", u"two"}},
      {"one\r\ntwo", {u"one", u"two"}},
      {"\xEF\xBB\xBF\xE8\xA9\x9E\xE5\x85\xB8\n\n", {u"\u8A5E\u5178", u""}},
      {"bad \xFF byte", {u"bad \uFFFD byte"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadTextLines(Write("lines.txt", c.bytes)), c.lines) << c.bytes;
  }
}

// Every editor of the table lists its file, shows its window and is found
// under its class and the file, whichever spelling of the path is asked.
TEST_F(EditorWindowTest, EachEditorShowsItsFileAndIsFoundByClassAndFile) {
  // Saving a picture does not create its folder.
  fs::create_directories("/tmp/fw4b-shots");
  const fs::path file =
      Write("Words.txt", "\xE4\xBB\x8A\xE6\x97\xA5\t\xE4\xBB\x8A\xE5\xA4\xA9\nsecond line\n");
  // Rows of every kind but kTma run through the user dictionary object, which here takes just the
  // class and title from the row.
  for (const EditorIdentity& identity : EditorIdentities()) {
    SCOPED_TRACE(std::string(identity.program));
    // Holds the editor once the branch's own `editor` is gone; `document` is a plain pointer into
    // that object and depends on it.
    ComPtr<IUnknown> object;
    EditorDocument* document = nullptr;
    if (identity.kind == EditorKind::kTma) {
      auto editor = MakeComObject<TmaEditorObject>(identity);
      ASSERT_EQ(editor->OpenUrl(Bstr(u"file://" + file.u16string()).Get()), S_OK);
      ASSERT_EQ(editor->Show(VARIANT_TRUE), S_OK);
      document = &editor->document();
      object = editor->Identity();
    } else {
      auto editor = MakeComObject<UserDictionaryEditorObject>(identity);
      ASSERT_EQ(editor->OpenFile(Bstr(file.u16string()).Get()), S_OK);
      ASSERT_EQ(editor->Show(VARIANT_TRUE), S_OK);
      document = &editor->document();
      object = editor->Identity();
    }
    EditorWindow& window = document->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.file_label().text().toStdU16String(), file.u16string());
    ASSERT_EQ(window.lines().count(), 2);
    EXPECT_EQ(window.lines().item(0)->text().toStdU16String(), u"\u4ECA\u65E5\t\u4ECA\u5929");
    // Only the start is compared, since the file name follows the title.
    EXPECT_TRUE(window.windowTitle().startsWith(
        QString::fromUtf16(identity.title.data(), identity.title.size())));
    EXPECT_TRUE(window.grab().save(
        QString::fromStdString("/tmp/fw4b-shots/" + std::string(identity.program) + ".png")));

    ComPtr<IUnknown> found;
    // The "." in the path makes a spelling unlike the one the file was opened by.
    ASSERT_EQ(
        GetActiveFileObject(identity.clsid, folder_ / "." / "Words.txt", found.GetAddressOf()),
        S_OK);
    // COM gives an object one IUnknown pointer for its whole life, so equal pointers mean the same
    // editor and not a second one.
    EXPECT_EQ(found.Get(), object.Get());

    // Closing the window leaves the table; the table's reference goes later.
    window.close();
    // The window hides itself on closing but is not destroyed, so it can still be asked and shown
    // again.
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(IsRegistered(identity, file));
    // Shown again, it is found again; Quit ends that for good.
    ComPtr<IPellamAppletInterface> applet;
    ASSERT_EQ(object.As(&applet), S_OK);
    // Command goes through the applet interface, and is expected to show the window and restore
    // its entry.
    ASSERT_EQ(applet->Command(0, nullptr, nullptr), S_OK);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(IsRegistered(identity, file));
    LONG result = -1;
    ASSERT_EQ(applet->Quit(&result), S_OK);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(IsRegistered(identity, file));
  }
}

// Opens a good file first, then checks after each refusal that the name, the list and the table
// entry are still those of the good file.
TEST_F(EditorWindowTest, ABadFileIsRefusedAndTheOpenOneStays) {
  const EditorIdentity& identity = Identity("P21JxCDictionaryBrowser");
  const fs::path good = Write("Good.txt", "kept\n");
  fs::create_directories(folder_ / "AFolder");
  auto editor = MakeComObject<UserDictionaryEditorObject>(identity);
  ASSERT_EQ(editor->OpenFile(Bstr(good.u16string()).Get()), S_OK);

  struct Case {
    std::u16string name;
    HRESULT hr;
  };
  // A folder is expected to be reported as not found, like a missing file, although something
  // exists at that path.
  const Case cases[] = {
      {u"", E_INVALIDARG},
      {(folder_ / "Missing.txt").u16string(), STG_E_FILENOTFOUND},
      {(folder_ / "AFolder").u16string(), STG_E_FILENOTFOUND},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editor->OpenFile(Bstr(c.name).Get()), c.hr) << ToUtf8(c.name);
    Bstr name;
    ASSERT_EQ(editor->get_FileName(name.Receive()), S_OK);
    EXPECT_EQ(BstrView(name.Get()), good.u16string());
    // The one line "kept" must still be listed, so a refused file may not clear the window.
    EXPECT_EQ(editor->document().window().lines().count(), 1);
    EXPECT_TRUE(IsRegistered(identity, good));
  }
  // Starting from -1 shows that Quit itself wrote the 0 checked below.
  LONG result = -1;
  EXPECT_EQ(editor->Quit(&result), S_OK);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(IsRegistered(identity, good));
}

TEST_F(EditorWindowTest, OpeningAnotherFileMovesTheRegistration) {
  const EditorIdentity& identity = Identity("P21MultiTMAEditor");
  const fs::path first = Write("First.zdmjct", "a\n");
  const fs::path second = Write("Second.zdmjct", "b\n");
  auto editor = MakeComObject<TmaEditorObject>(identity);
  ASSERT_EQ(editor->OpenUrl(Bstr(u"file://" + first.u16string()).Get()), S_OK);
  ASSERT_EQ(editor->OpenUrl(Bstr(u"FILE://" + second.u16string()).Get()), S_OK);
  EXPECT_FALSE(IsRegistered(identity, first));
  EXPECT_TRUE(IsRegistered(identity, second));
  // The same file again is read again and stays registered.
  Write("Second.zdmjct", "b\nc\n");
  ASSERT_EQ(editor->OpenUrl(Bstr(u"file://" + second.u16string()).Get()), S_OK);
  EXPECT_TRUE(IsRegistered(identity, second));
  // Two lines where there was one show that opening the same URL did not reuse the earlier text.
  EXPECT_EQ(editor->document().window().lines().count(), 2);
  Bstr url;
  ASSERT_EQ(editor->get_FileUrl(url.Receive()), S_OK);
  EXPECT_EQ(BstrView(url.Get()), u"file://" + second.u16string());

  ASSERT_EQ(editor->Close(), S_OK);
  EXPECT_FALSE(IsRegistered(identity, second));
  // With no file open the call still succeeds and gives an empty URL.
  ASSERT_EQ(editor->get_FileUrl(url.Receive()), S_OK);
  EXPECT_EQ(BstrView(url.Get()), u"");
}

TEST_F(EditorWindowTest, TmaEditorTakesOnlyFileUrlsOfAbsolutePaths) {
  const EditorIdentity& identity = Identity("P21EJTMAEditor");
  const fs::path file = Write("Examples.zdmej", "x\n");
  auto editor = MakeComObject<TmaEditorObject>(identity);
  for (const std::u16string url :
       {u"http://host" + file.u16string(), std::u16string(u"file://relative.zdmej"),
        file.u16string(), std::u16string(u"file:/")}) {
    EXPECT_EQ(editor->OpenUrl(Bstr(url).Get()), E_INVALIDARG) << ToUtf8(url);
  }
  Bstr got;
  // No refused URL may leave a file name behind.
  ASSERT_EQ(editor->get_FileUrl(got.Receive()), S_OK);
  EXPECT_EQ(BstrView(got.Get()), u"");
}

// Reads in binary so that line ends are compared byte for byte; a file that cannot be opened reads
// as an empty string.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A user adds, changes and deletes lines with the keyboard and mouse: each
// edit is written whole, the entry in the running object table stays.
TEST_F(EditorWindowTest, TheUserEditsLinesAndEachEditIsSaved) {
  const EditorIdentity& identity = Identity("P21EJDictionaryEditor");
  // The first line ends in "\r\n" on purpose: after the first save it must end in "\n".
  const fs::path file = Write("Mine.zduej", "# Pellam user data\r\nApple\t\tNoun\tりんご\n");
  auto editor = MakeComObject<UserDictionaryEditorObject>(identity);
  ASSERT_EQ(editor->OpenFile(Bstr(file.u16string()).Get()), S_OK);
  ASSERT_EQ(editor->Show(VARIANT_TRUE), S_OK);
  EditorWindow& window = editor->document().window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // Add: typed in the box, Tab typing a TAB.
  window.line_box().clear();
  QTest::keyClicks(&window.line_box(), "Pellam");
  // Goes through the window's event filter; otherwise the focus would leave the box and the
  // following text would miss it. Two TABs leave the second field empty.
  QTest::keyClick(&window.line_box(), Qt::Key_Tab);
  QTest::keyClick(&window.line_box(), Qt::Key_Tab);
  QTest::keyClicks(&window.line_box(), "Noun");
  QTest::keyClick(&window.line_box(), Qt::Key_Tab);
  window.line_box().insert(QString::fromUtf8("ペラム"));
  QTest::mouseClick(&window.add_button(), Qt::LeftButton);
  // Covers the whole file, so it also shows that the untouched lines were kept and the new one
  // came last.
  EXPECT_EQ(ReadBytes(file), "# Pellam user data\nApple\t\tNoun\tりんご\nPellam\t\tNoun\tペラム\n");
  EXPECT_EQ(window.message().text(), QStringLiteral("Saved."));
  EXPECT_TRUE(IsRegistered(identity, file));

  // Change: choosing a line puts it in the box.
  window.lines().setCurrentRow(1);
  // setCurrentRow fires the list's row signal, which fills the box just as a click would.
  EXPECT_EQ(window.line_box().text(), QString::fromUtf8("Apple\t\tNoun\tりんご"));
  window.line_box().setText(QString::fromUtf8("Apple\t\tNoun\t林檎"));
  QTest::mouseClick(&window.change_button(), Qt::LeftButton);
  // Delete the header line.
  window.lines().setCurrentRow(0);
  // Row 0 is chosen afresh because the Change before it made the owner list the file again. Two
  // lines remain of the three.
  QTest::mouseClick(&window.delete_button(), Qt::LeftButton);
  EXPECT_EQ(ReadBytes(file), "Apple\t\tNoun\t林檎\nPellam\t\tNoun\tペラム\n");
  EXPECT_TRUE(IsRegistered(identity, file));
  fs::create_directories("/tmp/fw4b-shots");
  EXPECT_TRUE(
      window.grab().save(QStringLiteral("/tmp/fw4b-shots/P21EJDictionaryEditor-edited.png")));

  // Nothing chosen or typed: nothing written.
  window.lines().setCurrentRow(-1);
  // With row -1 Edit stops before it calls the owner, so nothing can be saved.
  QTest::mouseClick(&window.delete_button(), Qt::LeftButton);
  EXPECT_EQ(window.message().text(), QStringLiteral("Choose a line first."));
  window.line_box().clear();
  // Add needs no chosen row, so it is the empty box that stops it here.
  QTest::mouseClick(&window.add_button(), Qt::LeftButton);
  EXPECT_EQ(window.message().text(), QStringLiteral("Type the line first."));
  EXPECT_EQ(window.lines().count(), 2);

  // Another program wrote the file meanwhile: the edit is dropped and the
  // file read again, so its words stay.
  Write("Mine.zduej", "Other\t\tNoun\t他\n");
  window.line_box().setText(QStringLiteral("lost"));
  // The file now holds 16 bytes where the last save left 42, so the change shows in its size even
  // if the two writes share a timestamp.
  QTest::mouseClick(&window.add_button(), Qt::LeftButton);
  EXPECT_EQ(ReadBytes(file), "Other\t\tNoun\t他\n");
  // One line means the list now shows the other program's text, with neither the old lines nor the
  // dropped "lost".
  ASSERT_EQ(window.lines().count(), 1);
  EXPECT_EQ(window.lines().item(0)->text(), QString::fromUtf8("Other\t\tNoun\t他"));
  EXPECT_TRUE(window.message().text().startsWith(QStringLiteral("The file changed on disk")));

  // Quit takes the entry out of the running object table before the test ends.
  LONG result = -1;
  EXPECT_EQ(editor->Quit(&result), S_OK);
}

}  // namespace
}  // namespace pellam::standins
