// The add-in manager's windows on the offscreen platform with fixture hosts
// and the stand-in helpers: the boxes register and remove (Word 2013 through
// the VSTO stand-ins, Acrobat through the Adobe helper, Ichitaro through the
// stand-in Ichitaro, whose wait the window cancels), the boxes follow a
// change another process makes, the information dialogs' lists, the
// context-menu dialog against the registry, and the plain start's question.
// PELLAM_SCREENSHOT_DIR=<folder> saves the window and each dialog.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "addins/addin_information.h"
#include "addins/tests/addin_fixture.h"
#include "addins/window/addin_manager_app.h"
#include "addins/window/context_menu_dialog.h"
#include "addins/window/info_dialogs.h"
#include "addins/window/main_window.h"
#include "framework/ui/testing/loop_until.h"
#include "interfaces/office_addin_remover.h"
#include "platform/com/co_runtime.h"
#include "platform/sys/process.h"

namespace pellam::addins {
namespace {

using namespace testing;

// Shared by the modal poller and by the wait for the outside process, so a passing test leaves
// long before it runs out.
constexpr int kWaitMs = 60000;  // only bounds a failing test
constexpr char kMenu[] = "Software\\Microsoft\\Internet Explorer\\MenuExt";
constexpr const char* kEntry1 = kMenuEntries[0];
constexpr const char* kEntry2 = kMenuEntries[1];
constexpr const char* kEntry3 = kMenuEntries[2];

using framework::testing::LoopUntil;

// Once a widget of type T is the active modal one, `act` runs on it.
template <typename T>
void OnNextModal(std::function<void(T*)> act) {
  // Has to be called before the action that opens the dialog, because that action blocks in the
  // dialog's own event loop and only a timer still runs there. The lambda holds a copy of the
  // shared clock, since this function returns before the first tick.
  auto* poll = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(poll, &QTimer::timeout, [poll, act, started] {
    if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
      // The timer is stopped before `act` runs, since `act` may let events through and a second
      // tick would then run it twice. deleteLater is used because this code runs inside the
      // timer's own signal.
      poll->deleteLater();
      poll->stop();
      act(widget);
    } else if (started->elapsed() > kWaitMs) {
      // Ends the polling with a failure. A click that opened no dialog returns by itself, so the
      // test goes on to its own checks.
      poll->deleteLater();
      poll->stop();
      ADD_FAILURE() << "no modal dialog came up";
    }
  });
  poll->start(10);
}

void SaveScreenshot(QWidget& widget, const char* name) {
  // Without the variable nothing is grabbed, so ordinary runs write no pictures. The result of
  // save() is dropped, so a folder that cannot be written does not fail the test.
  const char* folder = std::getenv("PELLAM_SCREENSHOT_DIR");
  if (!folder) return;
  widget.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

// Puts a document and a window on top of a registry and folders that belong to the test. A test
// first calls the host helpers it needs (Word2013, Acrobat, Taro), which write the configuration,
// and only then Window(), because the document and window are made from what is configured by
// then. Box() needs Window() to have run.
class AddinWindowTest : public AddinTest {
 protected:
  void SetUp() override {
    AddinTest::SetUp();
    // Paired with the CoUninitialize in TearDown, so this SetUp must run just once for each test.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterOfficeAddinRemoverIdl();
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvorn_Corp\\PellamV21\\ProductInfo", "InstallFolder",
              install_.string());
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvorn_Corp\\PellamV21\\ProductInfo", "UserPathRoot",
              "Halvorn\\Pellam2020\\");
    // Plug-in files which the tests write into addins_ are found through this value.
    SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), "AddinFolder", addins_.string());
  }
  void TearDown() override {
    for (pid_t pid : started_) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    // The window was built on a reference to the document, so it has to go first, and both go
    // before COM is closed for this thread.
    window_.reset();
    document_.reset();
    CoUninitialize();
  }

  // Word 2013 with the VSTO setup and installer stand-ins.
  void Word2013() {
    SetString(HKEY_LOCAL_MACHINE, ConfigKey("ProgIDInformation"), "Word2013ProgID",
              "Word.Application.15");
    // The server path is a dummy: Word is to count as present by its registration, and no test
    // here starts it.
    RegisterProgId("Word.Application.15", "/nowhere");
    // Word 2013 is served by the package in the Word2010 folder, which is why the first test looks
    // for the key P21Word2010AddIn although the ProgID is version 15.
    const auto folder = install_ / "DotNETModules" / "x86" / "Word2010";
    CopyStandin(folder / "setup.exe");
    std::ofstream(folder / "P21Word2010AddIn.vsto") << "<package/>";
    CopyStandin(common_ / "Microsoft Shared" / "VSTO" / "10.0" / "VSTOInstaller.exe");
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir",
              common_.string());
  }
  // Sets up an Acrobat DC whose plug_ins folder is still empty, so it is detected but not
  // registered. The plug-in in addins_ is the source, and registering puts a copy in plug_ins. The
  // returned folder lets a test check for that copy.
  std::filesystem::path Acrobat() {
    const auto folder = FreshFolder("acrobat");
    std::filesystem::create_directories(folder / "plug_ins");
    std::ofstream(folder / "ACROBAT.EXE") << "program";
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Adobe\\Adobe Acrobat\\DC\\InstallPath", "",
              folder.string());
    SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), "AdobeAcrobatApi", "P21Acro.api");
    std::ofstream(addins_ / "P21Acro.api") << "plug-in";
    return folder;
  }
  std::filesystem::path Taro() {
    SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), "Taro", "P21Taro.tax");
    SetString(HKEY_LOCAL_MACHINE, ConfigKey("ProgIDInformation"), "Taro30ProgID",
              "JXW.Application.30");
    // A copy under the fresh hosts_ folder keeps the ".started" record beside it, apart from those
    // of other tests.
    const auto program = hosts_ / "TARO30.EXE";
    std::filesystem::copy_file(std::string(PELLAM_BIN_DIR) + "/pellam-taro-standin", program);
    RegisterProgId("JXW.Application.30", program.string());
    return program;
  }

  MainWindow& Window() {
    // The same wait_ goes to the document, whose wait of up to one minute asks KeepWaiting whether
    // to go on, and to the window. That is how a cancel in the window's dialog reaches the
    // document's wait.
    document_.emplace(AddinDocumentOptions{
        PELLAM_BIN_DIR, false, Recorder(), {std::chrono::minutes(1), {}, [this] {
                                              return wait_.KeepWaiting();
                                            }}});
    window_ = std::make_unique<MainWindow>(*document_, wait_, nullptr);
    window_->show();
    return *window_;
  }
  QCheckBox* Box(AddinView::Row row) { return window_->view()->box(row); }

  std::filesystem::path install_ = FreshFolder("install");
  std::filesystem::path common_ = FreshFolder("common");
  std::filesystem::path addins_ = FreshFolder("addins");
  std::filesystem::path hosts_ = FreshFolder("hostprograms");
  // Declared before the document and the window, which both use it, so it is destroyed after them.
  HelperWait wait_;
  std::optional<AddinDocument> document_;
  std::unique_ptr<MainWindow> window_;
  std::vector<pid_t> started_;
};

// Walks one window through its ways of changing state: a click on a box, the menu item, and a
// registry change made from outside. Side effects are checked in the registry and on disk as well
// as in the boxes, so a box that only looks ticked fails.
TEST_F(AddinWindowTest, TickingRegistersUntickingRemovesAndTheBoxesFollowTheMachine) {
  Word2013();
  const auto acrobat = Acrobat();
  MainWindow& window = Window();
  EXPECT_TRUE(Box(AddinView::kTaro)->isHidden()) << "no Ichitaro ProgID configured";
  EXPECT_FALSE(window.menu_item(AddinView::kTaro)->isVisible());
  // Holds only because no event loop has run since Window(). LoopUntil then runs it, and the first
  // refresh enables the box.
  EXPECT_FALSE(Box(AddinView::kWord)->isEnabled()) << "shown at the first refresh";
  ASSERT_TRUE(LoopUntil([&] { return Box(AddinView::kWord)->isEnabled(); }));
  EXPECT_FALSE(Box(AddinView::kExcel)->isEnabled()) << "no Excel";
  EXPECT_TRUE(Box(AddinView::kAcrobat)->isEnabled());
  SaveScreenshot(window, "addin-manager-window");

  // mouseClick delivers its events directly, so the registration is done when it returns and the
  // key can be checked without running the loop.
  QTest::mouseClick(Box(AddinView::kWord), Qt::LeftButton);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER,
                        "Software\\Microsoft\\Office\\Word\\Addins\\"
                        "P21Word2010AddIn"));
  QTest::mouseClick(Box(AddinView::kAcrobat), Qt::LeftButton);
  EXPECT_TRUE(std::filesystem::exists(acrobat / "plug_ins" / "P21Acro.api"));
  EXPECT_TRUE(messages_.empty());
  // Once a refresh is known to be under way, RefreshStates is called directly, so the checks below
  // do not depend on when the window's own refresh gets its turn.
  ASSERT_TRUE(LoopUntil([&] { return window.view()->IsRefreshing(); }));
  window.view()->RefreshStates();
  EXPECT_TRUE(Box(AddinView::kWord)->isChecked());
  EXPECT_TRUE(window.menu_item(AddinView::kWord)->isChecked());
  EXPECT_TRUE(Box(AddinView::kAcrobat)->isChecked());
  SaveScreenshot(window, "addin-manager-window-ticked");

  // The menu's item swaps too.
  window.menu_item(AddinView::kAcrobat)->trigger();
  // The item was ticked, so triggering it removes the plug-in again. Its tick is checked without a
  // refresh in between.
  EXPECT_FALSE(std::filesystem::exists(acrobat / "plug_ins" / "P21Acro.api"));
  EXPECT_FALSE(window.menu_item(AddinView::kAcrobat)->isChecked());

  // Another process removes the Word add-in's key: the box follows at the
  // next refresh.
  Process reg = Process::Start(std::string(PELLAM_BIN_DIR) + "/pellam-reg",
                               {"delete",
                                "HKCU\\Software\\Microsoft\\Office\\Word\\Addins\\"
                                "P21Word2010AddIn"});
  // The deletion must be complete before the box is watched. The window gets no click here, so
  // only its refresh can notice the change.
  ASSERT_EQ(reg.Wait(kWaitMs), 0u);
  EXPECT_TRUE(LoopUntil([&] { return !Box(AddinView::kWord)->isChecked(); }));
  // Registers again, and waits for the tick before the second click, since that click is meant to
  // untick the box and run the removal.
  QTest::mouseClick(Box(AddinView::kWord), Qt::LeftButton);
  EXPECT_TRUE(LoopUntil([&] { return Box(AddinView::kWord)->isChecked(); }));
  QTest::mouseClick(Box(AddinView::kWord), Qt::LeftButton);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Office\\Word\\Addins\\"
                         "P21Word2010AddIn"))
      << "unticked: the installer removed it";
}

// Ticking the Ichitaro box starts the program and waits for its add-in to report. The test cancels
// that wait and checks what is left behind: no dialog, a program still running and a box that
// falls back to unticked.
TEST_F(AddinWindowTest, TheWaitForIchitaroIsCancelledFromTheWindow) {
  const auto program = Taro();
  MainWindow& window = Window();
  ASSERT_FALSE(Box(AddinView::kTaro)->isHidden());
  ASSERT_TRUE(Box(AddinView::kTaro)->isEnabled());
  bool cancelled = false;
  // Set up before the click, which does not return until the wait is over. Capturing `cancelled`
  // by reference is fine because the callback runs inside that click.
  OnNextModal<QProgressDialog>([&](QProgressDialog* dialog) {
    SaveScreenshot(*dialog, "addin-manager-waiting");
    dialog->cancel();
    cancelled = true;
  });
  QTest::mouseClick(Box(AddinView::kTaro), Qt::LeftButton);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(wait_.dialog(), nullptr) << "the dialog goes with the command";
  std::ifstream record(program.string() + ".started");
  pid_t pid = 0;
  ASSERT_TRUE(record >> pid) << "Ichitaro was started";
  // Noted before the remaining checks, so TearDown ends the process whatever their outcome.
  started_.push_back(pid);
  // Signal 0 delivers nothing and only tells whether the process exists.
  EXPECT_EQ(::kill(pid, 0), 0) << "and is left running for the user";
  EXPECT_TRUE(window.view()->IsRefreshing());
  // The add-in never said it is installed: the refresh shows the box
  // unticked and forgets the version.
  window.view()->RefreshStates();
  EXPECT_FALSE(Box(AddinView::kTaro)->isChecked());
  // With -1 as the fallback for a missing value, a result of 0 shows that 0 was really stored.
  EXPECT_EQ(document_->profile().ReadInt("Taro", -1), 0);
}

TEST_F(AddinWindowTest, SupportedApplicationsListDetectionAndRegistration) {
  // The state is a pair of bits: 1 for detected, 2 for registered. So 3 shows both texts, while 2
  // alone shows neither, because a registration counts only for a detected program.
  const std::vector<SupportedApplication> rows = {
      {"Microsoft Word 2016", 3},          {"Microsoft Excel 2016", 2},
      {"Microsoft Outlook 2016", 1},       {"ジャストシステム 一太郎 2020", 3},
      {"ジャストシステム 一太郎 2019", 3}, {"Adobe Acrobat DC", 0},
  };
  const std::vector<std::array<std::string, 3>> expected = {
      {"Microsoft Word 2016", "検出", "登録済"},
      {"Microsoft Excel 2016", "----", "----"},  // registered, not detected
      {"Microsoft Outlook 2016", "検出", "----"},
      {"ジャストシステム 一太郎 2020", "検出", "登録済"},
      {"ジャストシステム 一太郎 2019", "検出", "----"},  // only the first Ichitaro
      {"Adobe Acrobat DC", "----", "----"},
  };
  SupportedAppsDialog dialog(rows, nullptr);
  ASSERT_EQ(dialog.list()->topLevelItemCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < dialog.list()->topLevelItemCount(); ++i) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(dialog.list()->topLevelItem(i)->text(column).toStdString(), expected[i][column])
          << i << "," << column;
    }
  }
  dialog.show();
  SaveScreenshot(dialog, "addin-manager-supported-applications");

  // From the document: Acrobat DC detected with the plug-in configured.
  Acrobat();
  // Called for the document it makes. The window itself is not looked at.
  Window();
  const auto found = SupportedApplications(*document_);
  ASSERT_EQ(found.size(), 5u) << "the five Acrobat rows";
  EXPECT_EQ(found[1].name, "Adobe Acrobat DC");
  // Detected gives 1. The registered bit stays off because nothing has put the plug-in into
  // plug_ins.
  EXPECT_EQ(found[1].state, 1);
  EXPECT_EQ(found[0].state, 1) << "Acrobat 2017's row also reads the DC key";
}

TEST_F(AddinWindowTest, AddinVersionsShowDateAndSizeOrUnknown) {
  SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), "Word2010", "P21Word.dll");
  SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), "Excel2010", "Missing.dll");
  std::ofstream(addins_ / "P21Word.dll") << "12345";
  // Noon of 2024-03-05 in local time.
  std::tm noon{};
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 are March 2024. With tm_isdst at -1,
  // mktime works out daylight saving itself.
  noon.tm_year = 124;
  noon.tm_mon = 2;
  noon.tm_mday = 5;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&noon), 0}, {std::mktime(&noon), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (addins_ / "P21Word.dll").c_str(), times, 0), 0);
  Window();
  // The rows are fixed, 23 of them, whether or not a file is configured. Here only the first two
  // have one.
  const auto rows = AddinFileRows(document_->config());
  ASSERT_EQ(rows.size(), 23u);
  EXPECT_EQ(rows[0].target, "Word2010");
  EXPECT_EQ(rows[0].file, "P21Word.dll");
  // `name` carries the date first. Only its eight characters are compared, which leaves the rest
  // of the text open.
  EXPECT_EQ(rows[0].name.substr(0, 8), "24/03/05");
  // The file holds the five characters "12345", so the version column reads 5 bytes.
  EXPECT_EQ(rows[0].version, "5 バイト");
  EXPECT_EQ(rows[1].file, "Missing.dll");
  // A file that is configured but not on disk keeps its row and file name, and shows "不明" for both
  // date and size.
  EXPECT_EQ(rows[1].name, "不明");
  EXPECT_EQ(rows[1].version, "不明");
  EXPECT_EQ(rows[20].target, "一太郎");
  EXPECT_EQ(rows[22].target, "Adobe Reader");
  AddinVersionsDialog dialog(rows, nullptr);
  EXPECT_EQ(dialog.list()->topLevelItem(0)->text(3).toStdString(), "5 バイト");
  dialog.show();
  SaveScreenshot(dialog, "addin-manager-versions");

  // The box takes the product name when it is made: this one is built before ProductName is set
  // and keeps the template's text, the next one is built after and shows the value.
  AboutDialog about(nullptr);
  EXPECT_EQ(about.product()->text().toStdString(), "ペラム2020") << "the template's text";
  SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvorn_Corp\\PellamV21\\ProductInfo", "ProductName",
            "Pellam 2020 Professional");
  AboutDialog named(nullptr);
  EXPECT_EQ(named.product()->text().toStdString(), "Pellam 2020 Professional");
  named.show();
  SaveScreenshot(named, "addin-manager-about");
}

TEST_F(AddinWindowTest, TheContextMenuDialogSwitchesEntriesOnAndOff) {
  // Builds the export text expected for one entry, so key(kEntry2, 2) is that entry's section with
  // "/web/t2.htm" as its value.
  const auto key = [](const char* name, int n) {
    return std::string("[HKEY_CURRENT_USER\\") + kMenu + "\\" + name + "]\n@=\"/web/t" +
           std::to_string(n) + ".htm\"\n";
  };
  // The MenuExt key itself stays even with no entry left, so "all off" expects exactly this
  // header.
  const std::string header = std::string("Pellam Registry 1\n[HKEY_CURRENT_USER\\") + kMenu + "]\n";
  struct Case {
    const char* name;
    std::vector<int> clicks;  // rows clicked (a click swaps the tick)
    bool space_on_first;      // the space bar on the first row too
    bool ok;
    // Each case starts with entry 1 on and the other two off. The expected text is what remains
    // after the space bar and the clicks have swapped their rows.
    std::string after;
  } cases[] = {
      {"entry 2 on, entry 1 off by the space bar", {1}, true, true, header + key(kEntry2, 2)},
      {"entry 3 on", {2}, false, true, header + key(kEntry1, 1) + key(kEntry3, 3)},
      {"all off", {}, true, true, header},
      {"cancelled: as it was", {1, 2}, true, false, header + key(kEntry1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case afresh: the first leaves entry 2 on, which the next expects unticked. The
    // call names the base class so that COM is not initialised again, as TearDown closes it only
    // once.
    AddinTest::SetUp();
    ConfigureContextMenu();
    SetString(HKEY_CURRENT_USER, std::string(kMenu) + "\\" + kEntry1, "", "/web/t1.htm");
    ContextMenuControl control;
    control.LoadEntries();
    control.DetectInstalled();
    ContextMenuDialog dialog(control, nullptr);
    dialog.show();
    ASSERT_EQ(dialog.list()->count(), 3);
    EXPECT_EQ(dialog.list()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.list()->item(1)->checkState(), Qt::Unchecked);
    if (c.space_on_first) {
      // The space bar acts on the current row, so that row is chosen first.
      dialog.list()->setCurrentRow(0);
      QTest::keyClick(dialog.list(), Qt::Key_Space);
    }
    for (int row : c.clicks) {
      QListWidget* list = dialog.list();
      // visualItemRect gives viewport coordinates, so the click is sent to the viewport. It lands
      // in the middle of the row, away from the check box itself.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                        list->visualItemRect(list->item(row)).center());
    }
    // True for the "entry 3 on" case alone, so the picture is saved once.
    if (c.clicks.size() == 1 && !c.space_on_first)
      SaveScreenshot(dialog, "addin-manager-context-menu");
    if (c.ok) {
      dialog.accept();
      // Accepting the dialog and writing the registry are separate steps. The cancelled case
      // leaves this one out and must find the registry as it was.
      control.ApplyEntries();
    } else {
      dialog.reject();
    }
    EXPECT_EQ(Export(std::string("HKCU\\") + kMenu), c.after);
  }
}

TEST_F(AddinWindowTest, ThePlainStartAsksAndRemovesNothingOnCancel) {
  const auto acrobat = Acrobat();
  // Puts the plug-in in place by hand, so there is something to clear without going through a
  // registration.
  std::filesystem::copy_file(addins_ / "P21Acro.api", acrobat / "plug_ins" / "P21Acro.api");
  SetString(HKEY_CURRENT_USER, std::string(kMenu) + "\\" + kEntry1, "", "/web/t1.htm");
  document_.emplace(AddinDocumentOptions{PELLAM_BIN_DIR, false, Recorder(), {}});
  // The whole Software branch is compared after Cancel, so a change anywhere in it fails the test,
  // not just one to the add-in's own keys.
  const std::string before = Export("HKCU\\Software");

  std::string question;
  OnNextModal<QMessageBox>([&](QMessageBox* box) {
    question = box->windowTitle().toStdString() + "|" + box->text().toStdString();
    SaveScreenshot(*box, "addin-manager-clear-question");
    box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_FALSE(AddinManagerApp::ClearAllSettings(*document_, false, nullptr));
  EXPECT_EQ(question, "アドイン設定|アドイン設定で設定した情報をクリアします。");
  EXPECT_EQ(Export("HKCU\\Software"), before);
  EXPECT_TRUE(std::filesystem::exists(acrobat / "plug_ins" / "P21Acro.api"));

  // The first poller ended itself after one dialog, so the second question needs its own.
  OnNextModal<QMessageBox>([&](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
  EXPECT_TRUE(AddinManagerApp::ClearAllSettings(*document_, false, nullptr));
  EXPECT_FALSE(std::filesystem::exists(acrobat / "plug_ins" / "P21Acro.api"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::string(kMenu) + "\\" + kEntry1));
}

}  // namespace
}  // namespace pellam::addins
