#include "framework/ui/app_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "framework/app/app_exceptions.h"
#include "framework/texts/ui_language_setting.h"
#include "framework/ui/tests/demo_app.h"
#include "framework/ui/tests/modal_driver.h"

namespace pellam::framework {
namespace {

using testing::DriveNextModal;

constexpr int kWait = 60000;  // only bounds a failing test

QString AlertText(QDialog* dialog) {
  auto* label = dialog->findChild<QLabel*>("667");
  return label ? label->text() : QString();
}

class AppBaseTest : public ::testing::Test {
 protected:
  void TearDown() override { GetUiLanguageSetting().SetIndex(kUiEnglish); }
  static AppBase& app() { return *demo::DemoApp::Instance(); }
};

TEST_F(AppBaseTest, AnExceptionInAHandlerShowsItsAlertAndTheLoopGoesOn) {
  struct Case {
    int index;
    const char* text;
  } cases[] = {
      {kUiEnglish,
       "An error occurred finding Halvorn User Dictionary Editor: a required component is "
       "missing or damaged. Please re-install the translation software."},
      {kUiJapanese,
       "Halvorn User Dictionary Editor "
       "を検索中にエラーが起きました。必要なコンポーネントが見つからな"
       "いか、または壊れています。翻訳ソフトウェアを再インストールしてください。"},
      {kUiSpanish,
       "Se produjo un error al buscar Halvorn User Dictionary Editor: falta un componente "
       "necesario o está dañado. Vuelva a instalar el software de traducción."},
  };
  demo::DemoWindow window;
  window.show();
  for (const auto& c : cases) {
    GetUiLanguageSetting().SetIndex(c.index);
    QString shown;
    DriveNextModal([&](QDialog* dialog) {
      shown = AlertText(dialog);
      dialog->accept();
    });
    bool later_event_ran = false;
    // The click's handler throws; the loop shows the alert, then runs on.
    QTimer::singleShot(0, [&] { window.findChild<QPushButton*>("fail")->click(); });
    QTimer::singleShot(0, [&] { later_event_ran = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later_event_ran && !shown.isEmpty(); }, kWait));
    EXPECT_EQ(shown, QString::fromUtf8(c.text));
  }
}

TEST_F(AppBaseTest, ASilentErrorShowsNothingAndAnUnknownOneTheGeneralError) {
  bool after = false;
  QTimer::singleShot(0, [] { throw SilentErrorException{}; });
  QTimer::singleShot(0, [&] { after = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return after; }, kWait));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  QString shown;
  DriveNextModal([&](QDialog* dialog) {
    shown = dialog->findChild<QLabel*>("667")->text();
    dialog->accept();
  });
  QTimer::singleShot(0, [] { throw RegistryEntryNotFound{}; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, kWait));
  EXPECT_TRUE(shown.startsWith("An exception occurred in processing that command."));
}

// An idler that wants more idle time for its first `wanting` calls (or
// throws, when told to) and ends the running event loop at call `stop_at`.
class CountingIdler : public IdleOwner::Idler {
 public:
  CountingIdler(QEventLoop* loop, int wanting) : loop_(loop), wanting_(wanting) {}
  bool OnIdle() override {
    ++calls;
    if (calls == stop_at) loop_->quit();
    if (throws) throw std::runtime_error("idler failed");
    return calls <= wanting_;
  }
  int calls = 0;
  int stop_at = 0;
  bool throws = false;

 private:
  QEventLoop* loop_;
  int wanting_;
};

// Runs `loop` until something quits it; false when only the watchdog did.
bool RunLoop(QEventLoop& loop) {
  bool timed_out = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    timed_out = true;
    loop.quit();
  });
  watchdog.start(kWait);
  loop.exec();
  return !timed_out;
}

TEST_F(AppBaseTest, IdleProcessingRunsWhileAnIdlerWantsMoreAndAfterEachWakeUp) {
  QEventLoop loop;
  CountingIdler idler(&loop, 3);
  app().AddIdler(&idler);
  // Nothing else happens: only wanting more brings calls 2 to 4.
  idler.stop_at = 4;
  EXPECT_TRUE(RunLoop(loop));
  EXPECT_EQ(idler.calls, 4);
  // The idler wants no more; an event wakes the loop, and idle runs again.
  idler.stop_at = 5;
  QTimer::singleShot(0, [] {});
  EXPECT_TRUE(RunLoop(loop));
  // A failing idler counts as wanting more: idle processing goes on.
  idler.throws = true;
  idler.stop_at = idler.calls + 3;
  QTimer::singleShot(0, [] {});
  EXPECT_TRUE(RunLoop(loop));
  app().RemoveIdler(&idler);
}

// Work asked inside a handler (as a client's Quit served while the handler
// waits) runs once that handler returned, even when a nested loop (a modal
// dialog's) runs inside it meanwhile; asked outside any handler, it runs from
// the loop, never inside the caller, and never inside a nested loop that a
// handler queued before it opens.
TEST_F(AppBaseTest, UnwoundWorkRunsOnlyOnceNoHandlerRuns) {
  std::string log;
  QMetaObject::invokeMethod(
      &app(),
      [&] {
        app().RunWhenUnwound([&] { log += "inside "; });
        QEventLoop nested;
        QMetaObject::invokeMethod(
            &nested,
            [&] {
              log += "nested ";
              nested.quit();
            },
            Qt::QueuedConnection);
        nested.exec();
        log += "handler-end ";
      },
      Qt::QueuedConnection);
  app().RunWhenUnwound([&] { log += "outside "; });
  EXPECT_EQ(log, "");
  EXPECT_TRUE(QTest::qWaitFor([&] { return log.find("inside") != std::string::npos; }, kWait));
  EXPECT_EQ(log, "nested handler-end outside inside ");
}

TEST_F(AppBaseTest, IdleTimerStartsAgainAfterBeingTurnedOff) {
  app().SetIdleTimer(true, 3000);
  EXPECT_TRUE(app().IsIdleTimerOn());
  app().SetIdleTimer(false, 3000);
  EXPECT_FALSE(app().IsIdleTimerOn());
  app().SetIdleTimer(true, 3000);
  EXPECT_TRUE(app().IsIdleTimerOn());
  app().SetIdleTimer(false, 0);
}

// Not a check: saves the demonstration window when PELLAM_SCREENSHOT_DIR is
// set, for a person to look at.
TEST_F(AppBaseTest, DemonstrationWindowScreenshot) {
  const char* dir = std::getenv("PELLAM_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "PELLAM_SCREENSHOT_DIR not set";
  std::filesystem::create_directories(dir);
  demo::DemoWindow window;
  window.AddCommand(u"report.txt|/data/-RegServer/notes.txt");
  window.AddCommand(u"");
  window.OnIdle();
  window.show();
  QTest::qWait(50);
  EXPECT_TRUE(window.grab().save(QString(dir) + "/demo-window.png"));
}

}  // namespace
}  // namespace pellam::framework
