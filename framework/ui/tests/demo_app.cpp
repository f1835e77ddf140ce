/*
 * Builds a one-window program on the application skeleton and prints a line at its milestones, so
 * that another process can follow it. A command, from the program's own command line or from a COM
 * client, enters an applet object's Command, goes on to CommandEx and ends in ShowCommand, which
 * makes the window on first use. Applet objects lock the module while they live. A direct start
 * therefore holds one of its own until the window closes, while a start for embedding holds none.
 */
#include "framework/ui/tests/demo_app.h"

#include <cstdio>

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/app/app_exceptions.h"
#include "framework/texts/ui_language_setting.h"
#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/text/utf.h"

namespace pellam::framework::demo {
namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Standard output into a pipe is buffered in blocks, so without the flush a waiting reader would
  // not see the line in time.
  std::fflush(stdout);
}

QString Q(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::vector<LocalServerClass> Classes() {
  LocalServerClass demo;
  demo.info = {kClsid, kProgId, u"Framework demonstration"};
  demo.make_factory = [] { return ComPtr<IClassFactory>(MakeClassFactory<DemoApplet>()); };
  return {demo};
}

}  // namespace

DemoWindow::DemoWindow() {
  setWindowTitle(QStringLiteral("Framework demonstration"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Commands handed to this window:"), this));
  commands_ = new QLabel(this);
  commands_->setObjectName("commands");
  // Plain text stops QLabel from taking a command that looks like markup for rich text.
  commands_->setTextFormat(Qt::PlainText);
  commands_->setMinimumWidth(360);
  layout->addWidget(commands_);
  idle_ = new QLabel(this);
  idle_->setObjectName("idle");
  layout->addWidget(idle_);
  auto* fail = new QPushButton(QStringLiteral("Start the user dictionary editor"), this);
  fail->setObjectName("fail");
  connect(fail, &QPushButton::clicked, this,
          [] { throw AppletCreationErrorCannotBeFound(kFailingApplet); });
  layout->addWidget(fail);
}

void DemoWindow::AddCommand(const std::u16string& command) {
  QString text = commands_->text();
  // An empty command is stored as "(none)", so the label is empty only before the first one: "a"
  // and then "" give "a", a line break and "(none)".
  if (!text.isEmpty()) text += u'\n';
  commands_->setText(text + (command.empty() ? QStringLiteral("(none)") : Q(command)));
}

bool DemoWindow::OnIdle() {
  ++idle_rounds_;
  idle_->setText(QStringLiteral("Idle rounds: %1").arg(idle_rounds_));
  if (idle_rounds_ == 1) Say("idle");
  return false;
}

// Closing only hides the window, and a later ShowCommand shows the same one again with its list
// intact.
void DemoWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  DemoApp::Instance()->OnWindowClosed();
}

DemoApp::DemoApp(int& argc, char** argv)
    : AppBase(argc, argv,
              ApplicationInfo(u"FrameworkDemo", {u"Framework Demo", u"フレームワーク デモ",
                                                 u"Demostración del marco"}),
              Classes()) {}

bool DemoApp::StartApplication() {
  // "-FailStart" lets the tests see a start that throws.
  if (arguments().contains(QStringLiteral("-FailStart"))) throw TranslationEngineCreationError{};
  Say("serving");
  Say("language " + std::to_string(GetUiLanguageSetting().GetIndex()));
  if (!IsEmbedding()) {
    own_applet_ = MakeComObject<DemoApplet>();
    Bstr command(CommandLineText());
    own_applet_->Command(0, command.Get(), nullptr);
  }
  SetIdleTimer(true, 3000);
  return true;
}

int DemoApp::OnExitApplication() {
  // The idler entry goes before the window, or the idle owner would be left with a dangling
  // pointer.
  if (window_) RemoveIdler(window_);
  delete window_;
  window_ = nullptr;
  // The applet's destructor calls DemoApp::Instance(), so the reference is dropped while the
  // application object still exists.
  own_applet_ = nullptr;
  return 0;
}

void DemoApp::ShowCommand(const std::u16string& command) {
  if (!window_) {
    window_ = new DemoWindow;
    AddIdler(window_);
  }
  window_->AddCommand(command);
  window_->showNormal();
  window_->raise();
  window_->activateWindow();
  Say("command: " + ToUtf8(command));
  Say("forward");
}

void DemoApp::OnWindowClosed() {
  // The window no longer keeps the program: its own applet object goes.
  own_applet_ = nullptr;
}

DemoApplet::DemoApplet() {
  DemoApp::Instance()->module().Lock();
}

DemoApplet::~DemoApplet() {
  DemoApp::Instance()->module().Unlock();
}

HRESULT DemoApplet::Command(LONG command, BSTR names, BSTR pair) {
  return CommandEx(command, names, pair, nullptr);
}

HRESULT DemoApplet::GetHwnd(LONG* hwnd) {
  if (hwnd) *hwnd = 0;  // windows have no handles other programs could use
  return S_OK;
}

HRESULT DemoApplet::Quit(LONG*) {
  return S_OK;
}

HRESULT DemoApplet::CommandEx(LONG, BSTR names, BSTR, BSTR) {
  try {
    // The length comes from the BSTR itself, so the text is not cut at an embedded null.
    DemoApp::Instance()->ShowCommand(std::u16string(names, SysStringLen(names)));
  } catch (...) {
    // Commands never fail their caller.
  }
  return S_OK;
}

}  // namespace pellam::framework::demo
