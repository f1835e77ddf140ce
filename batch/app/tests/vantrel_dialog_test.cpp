// The main window on the offscreen platform: adding files (the file dialog,
// driven from a timer), a folder (the folder dialog), a dropped text and a
// dropped web address served from 127.0.0.1; the context menu's pair, style
// and format changes; a run against the stand-in Japanese to English engine
// with its progress and title, Stop pressed mid-file; the applet commands'
// request words; the error-log window; the texts in three languages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "batch/app/error_log_window.h"
#include "batch/app/page_fetcher.h"
#include "batch/app/vantrel_dialog.h"
#include "batch/app/vantrel_texts.h"
#include "batch/documents/headless_engine_owner.h"
#include "batch/documents/job_queue.h"
#include "batch/documents/source_kind.h"
#include "batch/documents/vantrel_pref_file.h"
#include "framework/texts/ui_language_names.h"
#include "framework/texts/ui_language_setting.h"
#include "framework/ui/cascading_engine_chooser_menu.h"
#include "platform/fs/suite_paths.h"
#include "platform/net/socket_io.h"
#include "platform/net/tcp_listener.h"
#include "platform/testing/program_run.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// In UTF-8 this is 86 bytes: 18 characters of three bytes and a newline (55), then 10 characters
// and a newline (31). The size column and the long file of the stop test build on it.
constexpr char kJapanese[] = "私は学生です。今日は天気がいいです。\n日本語を勉強します。\n";
constexpr char kJe[] = "Japanese to English";
constexpr char kEj[] = "English to Japanese";

// The program's side of the window: the queue (run by the tests themselves)
// and the engine suite without windows.
class TestHost final : public DialogHost, public RunWindow {
 public:
  // The queue receives this object and the engine owner by reference while `dialog` is still null,
  // so no job may run before MakeDialog has set the pointer.
  TestHost() : queue_(*this, owner_, CurrentKindRules({})) {}

  framework::TranslationEngineSuiteOwner& engines() override { return owner_; }
  JobQueue& queue() override { return queue_; }
  void QueueFileOrFolder(int item, const fs::path& path, const std::string& code_page) override {
    queue_.AddFileJob(item, path, {}, code_page, false);
  }
  // Requests are only counted. A test calls queue().Run() itself, so everything between queueing
  // and running can be checked without a race.
  void RunQueueLater() override { ++run_requests; }
  bool EditCurrentStyleOptions() override { return false; }
  void QuitProgram() override { ++quits; }

  // The queue's window is the dialog.
  ItemSettings GetItemSettings(int id) override { return dialog->GetItemSettings(id); }
  void MarkItem(int id, ItemState state) override { dialog->MarkItem(id, state); }
  void ReportProgress(long long done, long long total) override {
    dialog->ReportProgress(done, total);
  }
  bool IsStopRequested() override { return dialog->IsStopRequested(); }
  bool IsQuitRequested() override { return dialog->IsQuitRequested(); }
  void ClearStopRequest() override { dialog->ClearStopRequest(); }
  ErrorLog& error_log() override { return dialog->error_log(); }

  // Not owned. MakeDialog points it at each new dialog, and the RunWindow methods above
  // dereference it without a check.
  VantrelDialog* dialog = nullptr;
  int run_requests = 0;
  int quits = 0;

 private:
  // Declared before queue_, because members are built in this order and the queue's constructor
  // takes the owner.
  HeadlessEngineOwner owner_;
  JobQueue queue_;
};

// Answers one request with `answer` and ends.
class OnePageServer {
 public:
  // The listener is built before the thread starts, so url() already has its port when the
  // constructor returns. Port 0 lets the system choose a free one.
  explicit OnePageServer(std::string answer) : listener_(0, 1) {
    thread_ = std::thread([this, answer] {
      UniqueFd fd = listener_.Accept();
      std::string received;
      char buffer[4096];
      // The blank line ending the request headers may be split between two reads, so the search
      // covers everything received so far. A read of 0 bytes means the client closed, and the
      // thread ends without answering.
      while (received.find("\r\n\r\n") == std::string::npos) {
        const std::size_t n = ReceiveSome(fd.get(), buffer, kNoDeadline);
        if (n == 0) return;
        received.append(buffer, n);
      }
      SendAll(fd.get(), answer, kNoDeadline);
    });
  }
  // Waits for the thread, which sits in Accept until someone connects. A test must therefore send
  // a request to each server it creates, or this never returns.
  ~OnePageServer() { thread_.join(); }
  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + "/page.html";
  }

 private:
  TcpListener listener_;
  std::thread thread_;
};

// Runs `drive` on the next modal dialog once it is up (a watchdog gives up).
void WhenModal(std::function<void(QWidget*)> drive) {
  // Call this before opening the dialog: a modal dialog blocks its caller, and only the timers
  // running in its nested event loop can reach it. With one try at once and 499 more at 20 ms, it
  // gives up after about ten seconds.
  auto tries = std::make_shared<int>(0);
  auto poll = std::make_shared<std::function<void()>>();
  // The poll holds itself weakly (no cycle to leak); each pending timer holds
  // it strongly.
  *poll = [drive, tries, weak = std::weak_ptr(poll)] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      drive(modal);
    } else if (++*tries < 500) {
      // The lock succeeds because the timer callback that is running right now still holds the
      // function. Passing the strong pointer on keeps it alive until the next try.
      QTimer::singleShot(20, [self = weak.lock()] { (*self)(); });
    } else {
      ADD_FAILURE() << "no modal dialog came up";
    }
  };
  QTimer::singleShot(0, [poll] { (*poll)(); });
}

// Each test gets its own folder, a new dialog and a host whose queue it runs by hand. The engine
// registration and the preference file are shared by the whole suite, so a test that changes a
// preference has to put it back.
class VantrelDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The engine programs register themselves once for all tests. A non-zero exit status stops the
    // setup and names the program.
    for (const char* program : {"P21TranslationEngineLocator", "P21FilterLanguages",
                                "P21JETranslationEngine", "P21MultiTMASearch"}) {
      ASSERT_EQ(
          testing::RunProgram(std::string(PELLAM_BIN_DIR) + "/" + program + " -RegServer").status,
          0)
          << program;
    }
    VantrelPrefFile prefs;
    ASSERT_EQ(prefs.SetString("CurrentLanguagePair", kJe), ERROR_SUCCESS);
  }

  void SetUp() override {
    // The language index outlives a fixture, and the last test leaves it at 2, so each test starts
    // by choosing English.
    framework::GetUiLanguageSetting().SetIndex(0);
    // The folder is named after the test, which keeps tests apart, and is cleared first in case an
    // aborted run left files behind. TMPDIR has to be set, since its value goes straight into the
    // path.
    root_ = fs::path(std::getenv("TMPDIR")) /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    fs::create_directories(root_);
    MakeDialog({});
  }
  void TearDown() override {
    dialog_.reset();
    fs::remove_all(root_);
  }

  void MakeDialog(FileList::Sources sources) {
    // The old dialog goes before the new one is built, so two never share the host. References
    // obtained from list() before this call are dead afterwards.
    dialog_.reset();
    dialog_ = std::make_unique<VantrelDialog>(host_, nullptr, std::move(sources));
    host_.dialog = dialog_.get();
  }
  fs::path Write(const std::string& name, std::string_view bytes) {
    // Parent folders are created as needed, so a name such as "tree/sub/d.txt" works. Binary mode
    // keeps the bytes as given, and the temporary stream closes at the end of its statement,
    // before the path is handed back.
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary) << bytes;
    return root_ / name;
  }
  FileList& list() { return *dialog_->file_list(); }
  std::vector<QString> Column(int column) {
    std::vector<QString> texts;
    // Walks the rows in their displayed order, so comparing the result checks the order as well as
    // the texts.
    for (int i = 0; i < list().topLevelItemCount(); ++i) {
      texts.push_back(list().topLevelItem(i)->text(column));
    }
    return texts;
  }
  void Select(const std::vector<int>& ids) {
    list().clearSelection();
    // These are record ids, not row positions. RowOf gives null for a removed row, so each id
    // passed here must still have one.
    for (int id : ids) list().RowOf(id)->setSelected(true);
  }
  // The action of `menu` (or of its submenus) whose text is `text`.
  static QAction* Find(QMenu& menu, const QString& text) {
    // Depth first, and the first match wins. A submenu's own title is compared before its contents
    // are searched, and texts must match exactly, including any '&' that marks a shortcut.
    for (QAction* action : menu.actions()) {
      if (action->text() == text) return action;
      if (action->menu()) {
        if (QAction* inner = Find(*action->menu(), text)) return inner;
      }
    }
    return nullptr;
  }
  // Types `names` into the next file or folder dialog, in the test's folder,
  // and confirms it.
  void Choose(const QString& names) {
    // This only arms the timer; the caller must open the dialog next. Several file names are
    // passed in one string, each in double quotes, as the name field of QFileDialog expects.
    WhenModal([this, names](QWidget* modal) {
      auto* chooser = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(chooser, nullptr);
      chooser->setDirectory(QString::fromStdString(root_.string()));
      chooser->findChild<QLineEdit*>()->setText(names);
      // accept() is protected in QFileDialog, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(chooser, "accept");
    });
  }
  // What a drop hands over (the platform delivers drops only during a drag).
  void Drop(QMimeData* data) { dialog_->AddDropped(*data); }

  fs::path root_;
  // Declared before dialog_, so that the dialog is destroyed first and never outlives the host it
  // refers to.
  TestHost host_;
  std::unique_ptr<VantrelDialog> dialog_;
};

TEST_F(VantrelDialogTest, FilesAFolderADroppedTextAndAPageBecomeRows) {
  // The names cover the filter: an upper-case extension that must be taken, a type that must not,
  // and, inside the folder, a file without any extension that must be left out.
  Write("a.txt", kJapanese);
  Write("b.HTML", "<html><body><p>猫</p></body></html>");
  Write("c.jtd", "not taken");
  Write("tree/sub/d.txt", kJapanese);
  Write("tree/e.htm", "<p>犬</p>");
  Write("tree/f", "no extension");

  // The file dialog: two files and one the list does not take.
  Choose("\"a.txt\" \"b.HTML\" \"c.jtd\"");
  // Blocks in the dialog's own event loop until the driver armed above has confirmed it.
  dialog_->AddFilesFromDialog();
  EXPECT_EQ(Column(FileList::kName), (std::vector<QString>{"a.txt", "b.HTML"}));

  // The folder dialog: its files, subfolders too, in name order.
  Choose("tree");
  dialog_->AddFolderFromDialog();
  // By path, tree/e.htm sorts ahead of tree/sub/d.txt, hence e.htm before d.txt. The rows already
  // present stay in front.
  EXPECT_EQ(Column(FileList::kName), (std::vector<QString>{"a.txt", "b.HTML", "e.htm", "d.txt"}));

  // A dropped text.
  auto* text = new QMimeData;
  text->setText(QString::fromUtf8("今日は雨です。"));
  Drop(text);
  delete text;
  ASSERT_EQ(list().topLevelItemCount(), 5);
  // Ids count up from 0 in the order of adding. Nothing has been removed yet, so the fifth row has
  // id 4.
  const ListItemRecord& dropped = list().record(4);
  EXPECT_EQ(dropped.kind, ListItemKind::kDroppedText);
  EXPECT_EQ(dropped.wide_text, u"今日は雨です。");

  // A dropped address: the page is fetched off the thread and decoded by the
  // charset its answer names, NUL bytes kept.
  const std::string page_bytes = std::string("<html><body>\x93\xfa\x96\x7b", 16) +
                                 std::string(1, '\0') + "\x8c\xea</body></html>";
  // The length comes from the string itself and so includes the zero byte: 16 + 1 + 2 + 14 = 33. A
  // count that stopped at the zero would cut the page after 16 bytes.
  OnePageServer server(
      "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=Shift_JIS\r\n"
      "Content-Length: " +
      std::to_string(page_bytes.size()) + "\r\n\r\n" + page_bytes);
  auto* address = new QMimeData;
  address->setUrls({QUrl(QString::fromStdString(server.url()))});
  Drop(address);
  delete address;
  EXPECT_EQ(list().topLevelItemCount(), 5) << "the page arrives later";
  // Runs the event loop until the page has been delivered as the sixth row, for at most 30
  // seconds.
  QTRY_COMPARE_WITH_TIMEOUT(list().topLevelItemCount(), 6, 30000);
  const ListItemRecord& page = list().record(5);
  EXPECT_EQ(page.kind, ListItemKind::kDroppedHtml);
  EXPECT_EQ(page.wide_text,
            std::u16string(u"<html><body>日本") + char16_t(0) + u"語</body></html>");

  // Every row shows its pair, style, format, state and size.
  const QString state = FileList::StateText(ListItemState::kUnprocessed);
  for (int row = 0; row < 6; ++row) {
    const QTreeWidgetItem* item = list().topLevelItem(row);
    SCOPED_TRACE(row);
    EXPECT_FALSE(item->text(FileList::kDirection).isEmpty());
    EXPECT_FALSE(item->text(FileList::kStyle).isEmpty());
    EXPECT_EQ(item->text(FileList::kStatus), state);
    EXPECT_FALSE(item->text(FileList::kSize).isEmpty());
  }
  // Both rows have the same output choice, but the label depends on the kind: a file row reads
  // "Same", while a text row, which has no source file, names the format itself.
  EXPECT_EQ(list().topLevelItem(0)->text(FileList::kOutput), "Same");
  EXPECT_EQ(list().topLevelItem(4)->text(FileList::kOutput), "Text") << "a text row's same format";
  // sizeof counts the closing zero of the literal, which Write does not put in the file, so the
  // row must read "86 Byte".
  EXPECT_EQ(list().topLevelItem(0)->text(FileList::kSize),
            QString("%1 Byte").arg(sizeof(kJapanese) - 1));
  EXPECT_TRUE(dialog_->start_button()->isEnabled());
}

// Prefs opens the options sheet over the window; its OK stores the settings
// and turning warnings off hides the error log.
TEST_F(VantrelDialogTest, PrefsOpensTheOptionsSheetWhoseOkStoresTheSettings) {
  // Known starting values matter because the buttons are clicked, not set: with warnings on, one
  // click turns them off, and with the format at 0, one click selects text.
  ASSERT_EQ(VantrelPrefFile().SetDWORD(vantrel_pref::kShowWarningsToo, 1), ERROR_SUCCESS);
  ASSERT_EQ(VantrelPrefFile().SetDWORD(vantrel_pref::kOutputFileFormat, 0), ERROR_SUCCESS);
  dialog_->show();
  dialog_->ShowErrorLog();
  ASSERT_TRUE(dialog_->error_log_window()->isVisible());
  bool seen = false;
  // Queued before the button is clicked, because that click does not return until the sheet is
  // closed.
  QTimer::singleShot(0, dialog_.get(), [&] {
    auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // A failed ASSERT leaves only this lambda. `seen` tells the test body whether the sheet really
    // came up.
    ASSERT_TRUE(sheet);
    seen = true;
    auto* tabs = sheet->findChild<QTabWidget*>();
    for (int page = 0; page < tabs->count(); ++page) tabs->setCurrentIndex(page);
    for (auto* button : sheet->findChildren<QAbstractButton*>()) {
      // The texts are compared with their '&' shortcut marks, as the buttons store them.
      if (button->text() == "Also show &warnings") button->click();
      if (button->text() == "Output in te&xt format") button->click();
    }
    sheet->accept();
  });
  dialog_->prefs_button()->click();
  EXPECT_TRUE(seen);
  EXPECT_FALSE(dialog_->error_log_window()->isVisible());
  // Both variables start at the opposite of the expected value, so a read that left them untouched
  // would fail the checks below.
  DWORD format = 0;
  DWORD warnings = 1;
  ASSERT_TRUE(VantrelPrefFile().ReadDWORD(vantrel_pref::kOutputFileFormat, format));
  ASSERT_TRUE(VantrelPrefFile().ReadDWORD(vantrel_pref::kShowWarningsToo, warnings));
  EXPECT_EQ(format, 1u);
  EXPECT_EQ(warnings, 0u);
  // The other tests write results in the source's format.
  ASSERT_EQ(VantrelPrefFile().SetDWORD(vantrel_pref::kOutputFileFormat, 0), ERROR_SUCCESS);
  // The preference file is shared by all tests, so the warnings setting goes back to 1 as well.
  ASSERT_EQ(VantrelPrefFile().SetDWORD(vantrel_pref::kShowWarningsToo, 1), ERROR_SUCCESS);
}

TEST_F(VantrelDialogTest, APageThatCannotBeHadIsLoggedNotAdded) {
  TcpListener closed_port(0, 1);
  const std::string url = "http://127.0.0.1:" + std::to_string(closed_port.port()) + "/";
  struct Case {
    const char* name;
    std::string answer;  // empty: the connection is never answered
  } cases[] = {
      {"not found", "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
      {"too big", "HTTP/1.0 200 OK\r\nContent-Length: 2048\r\n\r\n" + std::string(2048, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A server answers one request only, so each case needs its own.
    OnePageServer server(c.answer);
    FetchLimits limits;
    // The limit of 1024 bytes is half the 2048-byte body of the "too big" case, which must fail
    // although its status is 200. The 404 case fails whatever the limit.
    limits.bytes = 1024;
    const FetchedPage page = FetchPage(server.url(), u"Japanese", limits);
    EXPECT_FALSE(page.ok);
    EXPECT_FALSE(page.error.empty());
  }
  // Through the window: an error line, no row.
  OnePageServer missing("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  dialog_->AddItems(8, ToUtf16(missing.url()), "", "");
  // The row count cannot serve as the signal here, since it is 0 before and after. The number of
  // pending fetches tells when the failure has been handled.
  QTRY_COMPARE_WITH_TIMEOUT(dialog_->pending_fetches(), std::size_t{0}, 30000);
  EXPECT_EQ(list().topLevelItemCount(), 0);
  ASSERT_EQ(dialog_->error_log().lines().size(), 1u);
  EXPECT_NE(dialog_->error_log().lines()[0].find(ToUtf16(missing.url())), std::u16string::npos);
}

TEST_F(VantrelDialogTest, PagesAreDecodedByTheirCharset) {
  // Each case gives the charset in a different way: in the header, where 93 fa is 日 in Shift_JIS;
  // in a meta tag, when the header names none; and by a UTF-8 byte order mark, which must not
  // appear in the text. Strings holding a zero byte are given their length, 3, since a plain
  // literal would end at it.
  const struct {
    const char* name;
    std::string bytes;
    std::string content_type;
    std::u16string text;
  } cases[] = {
      {"header", "\x93\xfa", "text/html; charset=Shift_JIS", u"日"},
      {"meta", "<meta charset=\"euc-jp\">\xc6\xfc", "text/html", u"<meta charset=\"euc-jp\">日"},
      {"bom", "\xef\xbb\xbf\xe6\x97\xa5", "", u"日"},
      {"nul kept", std::string("a\0b", 3), "text/html; charset=utf-8", std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodePage(c.bytes, c.content_type, u"Japanese"), c.text);
  }
}

TEST_F(VantrelDialogTest, TheContextMenuChangesPairStyleAndFormatOfTheSelection) {
  std::vector<std::string> pairs = {kEj, kJe};
  // The list asks these functions for the pairs and styles it offers. `pairs` is captured by
  // reference, so the pair added further down shows up without a new dialog.
  MakeDialog({[&] { return pairs; },
              [](std::string_view) {
                return std::vector<std::string>{"", "Other"};
              }});
  const std::vector<int> ids =
      list().AddFiles({Write("a.txt", kJapanese), Write("b.txt", kJapanese)}, kJe, "一般");
  ASSERT_EQ(ids.size(), 2u);
  // Marked as translated first, so that the return to unprocessed after a change can be seen. A
  // new pair makes the earlier result out of date.
  list().SetState(ids[0], ListItemState::kTranslated);
  Select({ids[0]});

  QMenu menu;
  // One menu object is filled again for each selection. Actions are looked up anew after a refill
  // instead of keeping pointers from the earlier one.
  list().FillSelectionMenu(menu);
  // Two pairs: a plain list of both.
  QAction* ej = Find(
      menu, QString::fromStdU16String(framework::DirectionDisplayName(u"English to Japanese")));
  ASSERT_NE(ej, nullptr);
  ej->trigger();
  EXPECT_EQ(list().record(ids[0]).direction, kEj);
  EXPECT_EQ(list().record(ids[0]).state, ListItemState::kUnprocessed);
  EXPECT_EQ(list().record(ids[1]).direction, kJe) << "only the selection";
  // The menu text may carry a '&' for its shortcut, which the row does not show.
  EXPECT_EQ(list().RowOf(ids[0])->text(FileList::kDirection), ej->text().remove('&'));

  // A canceled row must go back to unprocessed too, this time through a change of format.
  list().SetState(ids[0], ListItemState::kCanceled);
  list().FillSelectionMenu(menu);
  QAction* text = Find(menu, Text(vantrel_text::kMenuOutputText));
  ASSERT_NE(text, nullptr);
  text->trigger();
  EXPECT_EQ(list().record(ids[0]).output, OutputFormatChoice::kText);
  EXPECT_EQ(list().RowOf(ids[0])->text(FileList::kOutput), "Text");
  EXPECT_EQ(list().record(ids[0]).state, ListItemState::kUnprocessed);

  // Both rows: a common pair is needed for the style menu.
  Select(ids);
  list().FillSelectionMenu(menu);
  QAction* style_menu = Find(menu, Text(vantrel_text::kMenuStyle));
  ASSERT_NE(style_menu, nullptr);
  // By now the first row is English to Japanese and the second still Japanese to English, so there
  // is no single list of styles to offer.
  EXPECT_FALSE(style_menu->isEnabled()) << "two pairs, no style menu";
  Select({ids[1]});
  list().FillSelectionMenu(menu);
  style_menu = Find(menu, Text(vantrel_text::kMenuStyle));
  ASSERT_TRUE(style_menu->isEnabled());
  // Two entries for the two styles supplied above. The count is asserted first because the next
  // line takes the entry at index 1.
  ASSERT_EQ(style_menu->menu()->actions().size(), 2);
  style_menu->menu()->actions()[1]->trigger();
  EXPECT_EQ(list().record(ids[1]).style, style_menu->menu()->actions()[1]->text().toStdString());

  // A waiting row: no menu.
  list().SetState(ids[1], ListItemState::kWaiting);
  // A waiting row is already in the queue, so its settings must not change. Null may be passed
  // when only the yes or no is wanted.
  EXPECT_FALSE(list().InspectSelection(nullptr));
  list().FillSelectionMenu(menu);
  EXPECT_FALSE(Find(menu, Text(vantrel_text::kMenuRemove))->isEnabled());

  // Three pairs: the cascading menu, grouped by source language.
  pairs.push_back("Japanese to ChineseT");
  Select({ids[0]});
  list().FillSelectionMenu(menu);
  QAction* directions = Find(menu, Text(vantrel_text::kMenuDirection));
  ASSERT_NE(directions, nullptr);
  // Only the class of the submenu tells the grouped menu from the plain list that two pairs gave.
  EXPECT_NE(dynamic_cast<framework::CascadingEngineChooserMenu*>(directions->menu()), nullptr);

  // A style the pair no longer offers gives way to the pair's first one.
  const int gone = list().AddFiles({Write("c.txt", kJapanese)}, kJe, "Gone").front();
  // AddFiles took the style "Gone" unchecked; RefreshStyles is what compares it with the pair's
  // list. The replaced style also resets the translated state.
  list().SetState(gone, ListItemState::kTranslated);
  list().RefreshStyles();
  EXPECT_EQ(list().record(gone).style, "一般");
  EXPECT_EQ(list().record(gone).state, ListItemState::kUnprocessed);
  EXPECT_EQ(list().RowOf(gone)->text(FileList::kStyle), "一般");

  // Remove: the row goes, its record (and id) stay.
  Select({ids[0]});
  list().RemoveSelected();
  // Three files were added and one row removed. The other ids do not move up: ids[1] still finds
  // b.txt, so ids kept elsewhere stay valid.
  EXPECT_EQ(list().topLevelItemCount(), 2);
  EXPECT_EQ(list().RowOf(ids[0]), nullptr);
  EXPECT_EQ(list().record(ids[1]).source, (root_ / "b.txt").string());
}

TEST_F(VantrelDialogTest, ARunShowsProgressAndTitleAndStopTakesEffectMidFile) {
  std::string long_text;
  // 3000 copies of 86 bytes make 258,000 bytes, which keeps the engine busy long enough for the
  // watch timer to act in the middle of the file.
  for (int i = 0; i < 3000; ++i) long_text += kJapanese;
  const std::vector<int> ids = list().AddFiles(
      {Write("short.txt", kJapanese), Write("long.txt", long_text), Write("last.txt", kJapanese)},
      kJe, "一般");
  // This queues the three files but translates nothing yet, as the host only counts run requests.
  // The checks below therefore see the state before the run.
  dialog_->TranslateAll();
  EXPECT_EQ(dialog_->count_label()->text(), "3");
  EXPECT_EQ(dialog_->start_button()->text(), "Stop");
  EXPECT_EQ(list().record(ids[2]).state, ListItemState::kWaiting);

  // While the long file runs: a percentage in the title, then Stop.
  QString title_seen;
  int progress_seen = -1;
  std::chrono::steady_clock::time_point pressed;
  QTimer watch;
  // The run and this timer share one thread, so the callback fires only when the run lets events
  // through. It waits for the long file and a title with a percentage, then clicks once: a filled
  // title_seen makes later ticks return early.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (list().record(ids[1]).state != ListItemState::kTranslating || !title_seen.isEmpty()) return;
    if (!dialog_->windowTitle().startsWith('[')) return;
    title_seen = dialog_->windowTitle();
    progress_seen = dialog_->progress_bar()->value();
    pressed = std::chrono::steady_clock::now();
    QTest::mouseClick(dialog_->start_button(), Qt::LeftButton);
  });
  // Started before Run, which does not return until the queue is finished or stopped.
  watch.start(5);
  EXPECT_EQ(host_.queue().Run(), JobQueue::Result::kStop);
  const auto stopped_after = std::chrono::steady_clock::now() - pressed;
  watch.stop();
  ASSERT_FALSE(title_seen.isEmpty()) << "the title showed the percentage";
  // The title must look like "[12.345%] Vantrel", with exactly three decimals.
  EXPECT_TRUE(title_seen.contains(QRegularExpression("^\\[\\d+\\.\\d{3}%\\] Vantrel$")))
      << title_seen.toStdString();
  EXPECT_GE(progress_seen, 0);
  // A stop keeps what was finished before it and cancels only the file in progress.
  EXPECT_EQ(list().record(ids[0]).state, ListItemState::kTranslated);
  EXPECT_EQ(list().record(ids[1]).state, ListItemState::kCanceled);
  EXPECT_LT(stopped_after, 10s) << "the stop is looked at every step, not at the file's end";
  // The third row was still waiting when the run stopped. After this refresh it is unprocessed
  // again, and the title and button have their idle texts.
  dialog_->RefreshControls();
  EXPECT_EQ(list().record(ids[2]).state, ListItemState::kUnprocessed) << "dropped, not run";
  EXPECT_EQ(dialog_->windowTitle(), "Vantrel");
  EXPECT_EQ(dialog_->start_button()->text(), "Start");

  // A finished file leaves the bar full, never empty.
  Select({ids[0]});
  // A translated row can be translated again when it is selected, and the run works normally after
  // the earlier stop.
  dialog_->TranslateSelected();
  EXPECT_EQ(host_.queue().Run(), JobQueue::Result::kDone);
  EXPECT_EQ(list().record(ids[0]).state, ListItemState::kTranslated);
  EXPECT_EQ(dialog_->progress_bar()->value(), 100);
}

TEST_F(VantrelDialogTest, ReferencePagesDroppedAsFilesComeOutTranslated) {
  // The debian-reference-ja package has to be installed; without it copy_file throws and the test
  // fails.
  const fs::path docs = "/usr/share/doc/debian-reference-ja/docs";
  auto* files = new QMimeData;
  QList<QUrl> urls;
  std::vector<fs::path> pages;
  for (const char* name : {"ch01.ja.html", "ch04.ja.html"}) {
    pages.push_back(root_ / name);
    // The pages are copied first, because the result is written into the folder of its source.
    fs::copy_file(docs / name, pages.back());
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(pages.back().string())));
  }
  files->setUrls(urls);
  Drop(files);
  delete files;
  ASSERT_EQ(list().topLevelItemCount(), 2);
  EXPECT_EQ(list().record(0).kind, ListItemKind::kHtmlFile);
  dialog_->TranslateAll();
  EXPECT_EQ(host_.queue().Run(), JobQueue::Result::kDone);
  for (int id : {0, 1}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(list().record(id).state, ListItemState::kTranslated);
    const fs::path output =
        root_ / ("(E) Translation of " + pages[static_cast<std::size_t>(id)].filename().string());
    ASSERT_TRUE(fs::exists(output)) << "a page, written as a page";
    // Half the source size is a loose lower bound that still catches an empty or cut-off page.
    EXPECT_GT(fs::file_size(output), fs::file_size(pages[static_cast<std::size_t>(id)]) / 2);
  }
  EXPECT_TRUE(dialog_->error_log().lines().empty());
}

TEST_F(VantrelDialogTest, AppletCommandsAddByKindAndStartWhenAsked) {
  const fs::path a = Write("a.txt", kJapanese);
  const fs::path b = Write("b.txt", kJapanese);
  fs::create_directories(root_ / "folder");
  // Kind of the first name; the folder does not match and is logged.
  dialog_->AddItems(
      0, u"|" + a.u16string() + u"||" + b.u16string() + u"|" + (root_ / "folder").u16string(), "",
      "");
  // The names are separated by '|', and the empty pieces from the leading and the doubled bar are
  // skipped.
  EXPECT_EQ(Column(FileList::kName), (std::vector<QString>{"a.txt", "b.txt"}));
  // One refused item makes two lines: a numbered one with its path, then the reason.
  ASSERT_EQ(dialog_->error_log().lines().size(), 2u);
  EXPECT_EQ(dialog_->error_log().lines()[0],
            u"[00000001][" + (root_ / "folder").u16string() + u"]");
  EXPECT_EQ(dialog_->error_log().lines()[1], u"Item No Match.");
  // A name that is neither file, folder nor address is a text.
  dialog_->AddItems(4, u"猫が好き", kEj, "");
  // The refused folder used up no id, so the text follows the two files as id 2.
  EXPECT_EQ(list().record(2).kind, ListItemKind::kDroppedText);
  EXPECT_EQ(list().record(2).direction, kEj);
  // Without bit 31 the items are only listed: no run is requested and nothing enters the queue.
  EXPECT_EQ(host_.run_requests, 0);
  EXPECT_EQ(host_.queue().Count(), 0u);

  // Bit 31: start after adding.
  dialog_->AddItems(static_cast<LONG>(0x80000001u), a.u16string(), "", "");
  // The rows are a.txt, b.txt, the text and a.txt again. Adding the same file twice gives a second
  // row, hence four jobs.
  EXPECT_EQ(host_.queue().Count(), 4u) << "every unprocessed row";
  EXPECT_GT(host_.run_requests, 0);
  // Empties the queue without running it and brings the rows up to date, so the next part starts
  // with no waiting jobs.
  host_.queue().Clear();
  dialog_->RefreshControls();

  // Word 3 deletes afterwards only the suite's own copies.
  const fs::path copy = SuiteRuntimeFolder() / "handed-over.txt";
  fs::create_directories(copy.parent_path());
  std::ofstream(copy, std::ios::binary) << kJapanese;
  const fs::path own = Write("own.txt", kJapanese);
  dialog_->AddItems(3, copy.u16string() + u"|" + own.u16string(), "", "");
  // Both files are queued although bit 31 is not set, so word 3 starts the translation by itself.
  EXPECT_EQ(host_.queue().Run(), JobQueue::Result::kDone);
  EXPECT_FALSE(fs::exists(copy)) << "the suite's copy went after its translation";
  EXPECT_TRUE(fs::exists(own)) << "a user's file stays";
  // AddItems was given paths, not ids, so the row is found by its source.
  for (int id : list().RowIds(false)) {
    if (list().record(id).source == own.string()) {
      EXPECT_EQ(list().record(id).state, ListItemState::kTranslated);
    }
  }
}

TEST_F(VantrelDialogTest, TheErrorLogShowsErrorsAlwaysAndTakesLargeLogs) {
  VantrelPrefFile prefs;
  ErrorLogWindow& window = *dialog_->error_log_window();
  ErrorLog& log = dialog_->error_log();
  // Severities 3 and 4 open the window whatever the setting. Severity 2 opens it only when
  // warnings are shown, and with warnings off 1 and 2 both leave it closed.
  const struct {
    DWORD show_warnings;
    int severity;
    bool shown;
  } cases[] = {{1, 2, true}, {0, 2, false}, {0, 1, false}, {0, 3, true}, {0, 4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.show_warnings << "/" << c.severity);
    ASSERT_EQ(prefs.SetDWORD(vantrel_pref::kShowWarningsToo, c.show_warnings), ERROR_SUCCESS);
    // Hidden before each line, so that a window opened by an earlier case does not count as shown
    // by this one.
    window.hide();
    log.AddLine(u"a line", c.severity);
    // Lines reach the window through the event loop, so the check waits for its count to match the
    // log's, which grows with each case. The window takes lines even while it stays hidden.
    QTRY_COMPARE(window.shown_lines(), static_cast<int>(log.lines().size()));
    EXPECT_EQ(window.isVisible(), c.shown);
  }
  (void)prefs.DeleteValue(vantrel_pref::kShowWarningsToo);

  // Closing hides the window and empties the log; the next line shows alone.
  window.close();
  EXPECT_FALSE(window.isVisible());
  // Closing differs from the hide() used above, which leaves the log as it is.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(window.shown_lines(), 0);

  // Thousands of lines in one go: they are gathered, then shown together.
  for (int i = 0; i < 5000; ++i) log.AddLine(u"line " + ToUtf16(std::to_string(i)));
  EXPECT_EQ(window.shown_lines(), 0) << "nothing shown before the loop runs";
  QTRY_COMPARE(window.shown_lines(), 5000);
  EXPECT_TRUE(window.isVisible());
  // Items count from 0, so the last of 5000 is 4999. Its text shows that gathering the lines kept
  // their order.
  EXPECT_EQ(window.view()->item(4999)->text(), "line 4999");
}

TEST_F(VantrelDialogTest, TheTextsFollowTheUiLanguage) {
  const struct {
    int language;
    const char* title;
    const char* start;
    const char* header;
  } cases[] = {{0, "Vantrel", "Start", "FileName"},
               {1, "ファイル翻訳", "翻訳の開始", "ファイル名"},
               {2, "Vantrel", "Traducir", "Nombre de archivo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    framework::GetUiLanguageSetting().SetIndex(c.language);
    // Built after the index is set, so that all its texts are in the new language. The row added
    // next gives each column a cell to check.
    MakeDialog({});
    list().AddText("x", u"", kJe, "一般", "");
    EXPECT_EQ(dialog_->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(dialog_->start_button()->text(), QString::fromUtf8(c.start));
    EXPECT_EQ(list().headerItem()->text(FileList::kName), QString::fromUtf8(c.header));
    // No column, state, format or label is left empty.
    for (int column = 0; column < FileList::kColumns; ++column) {
      EXPECT_FALSE(list().headerItem()->text(column).isEmpty()) << column;
      EXPECT_FALSE(list().topLevelItem(0)->text(column).isEmpty()) << column;
    }
    // The bounds here and below are written as plain numbers, states 0 to 5 and formats 0 to 3. A
    // value added to either enum is checked only once its bound is raised.
    for (int state = 0; state <= 5; ++state) {
      EXPECT_FALSE(FileList::StateText(static_cast<ListItemState>(state)).isEmpty()) << state;
    }
    for (int output = 0; output <= 3; ++output) {
      EXPECT_FALSE(FileList::OutputLabel(static_cast<OutputFormatChoice>(output), false).isEmpty());
    }
  }
}

}  // namespace
}  // namespace pellam::batch
