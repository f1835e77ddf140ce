#include "styles/app/style_manager_app.h"

#include "common/languages/code_page_conversion.h"
#include "framework/app/application_info.h"
#include "interfaces/applet_editors.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/fs/file_paths.h"
#include "platform/sys/mutex.h"
#include "styles/app/main_window.h"
#include "styles/transfer/style_initialisers.h"

namespace pellam::styles {
namespace {

constexpr LONG kOnlyInitialise = -1;

std::vector<LocalServerClass> Classes() {
  LocalServerClass manager;
  manager.info = {CLSID_TranslationStyleManagerApplication, kStyleManagerProgId,
                  u"Pellam2020 TranslationStyleManager Application Class", u"1"};
  manager.make_factory = [] {
    return ComPtr<IClassFactory>(MakeClassFactory<StyleManagerApplet>());
  };
  return {manager};
}

// A BSTR argument in the ANSI code page; null reads as empty.
std::string Narrow(BSTR text) {
  return WideToAnsiString(BstrView(text));
}

}  // namespace

StyleManagerApp::StyleManagerApp(int& argc, char** argv)
    : AppBase(argc, argv,
              framework::ApplicationInfo(u"TranslationStyleManager",
                                         {u"Translation Style Manager", u"翻訳スタイルマネージャ",
                                          u"翻訳スタイルマネージャ"}),
              Classes()) {
  RegisterEngineInterfaces();
  RegisterStyleManagerIdl();
  // The user-data dialog opens files in the engines' editors.
  RegisterAppletEditorsIdl();
  // Closing the window hides it; the applet's locks decide when to end.
  setQuitOnLastWindowClosed(false);
}

StyleManagerApp::~StyleManagerApp() = default;

bool StyleManagerApp::StartApplication() {
  // Held, never tested here: the bus name keeps the program single.
  running_ = UniqueHandle(CreateMutex(nullptr, TRUE, kStyleManagerMutex));
  if (!IsEmbedding()) {
    // The window's reference, taken when it shows, is the only one kept.
    const ComPtr<StyleManagerApplet> applet = MakeComObject<StyleManagerApplet>();
    applet->Command(0, nullptr, nullptr);
    SetIdleTimer(true, 3000);
  }
  return true;
}

int StyleManagerApp::OnExitApplication() {
  window_.reset();
  return 0;
}

void StyleManagerApp::RunStyleInitialisers() {
  styles::RunStyleInitialisers(ProgramFolder());
}

void StyleManagerApp::Command(IUnknown* applet, LONG command, const std::string& pair,
                              const std::string& style) {
  RunStyleInitialisers();
  if (command == kOnlyInitialise) return;
  if (!window_) window_ = std::make_unique<MainWindow>(applet);
  window_->showNormal();
  window_->raise();
  window_->activateWindow();
  window_->PostAppletCommand(command, pair, style);
}

void StyleManagerApp::QuitWindow() {
  if (!window_) return;
  window_->hide();
  window_.reset();
}

void StyleManagerApp::NoteUserDataChanged() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (window_) window_->OnUserDataChanged();
      },
      Qt::QueuedConnection);
}

StyleManagerApplet::StyleManagerApplet() {
  StyleManagerApp::Instance()->module().Lock();
}

StyleManagerApplet::~StyleManagerApplet() {
  StyleManagerApp::Instance()->module().Unlock();
}

HRESULT StyleManagerApplet::Command(LONG command, BSTR style, BSTR pair) {
  try {
    StyleManagerApp::Instance()->Command(static_cast<IPellamAppletInterface2*>(this), command,
                                         Narrow(pair), Narrow(style));
  } catch (...) {
    // Command never fails its caller; a window that cannot be made (no
    // engine locator) leaves the program as it was.
  }
  return S_OK;
}

HRESULT StyleManagerApplet::GetHwnd(LONG* hwnd) {
  if (hwnd) *hwnd = 0;  // windows have no handles other programs could use
  return S_OK;
}

HRESULT StyleManagerApplet::Quit(LONG*) {
  try {
    StyleManagerApp::Instance()->QuitWindow();
  } catch (...) {
    // Nothing is left to undo.
  }
  return S_OK;
}

HRESULT StyleManagerApplet::CommandEx(LONG, BSTR, BSTR pair, BSTR style) {
  return Command(0, style, pair);
}

HRESULT StyleManagerApplet::NoteUserDataChanged() {
  StyleManagerApp::Instance()->NoteUserDataChanged();
  return S_OK;
}

HRESULT StyleManagerApplet::InterfaceSupportsErrorInfo(REFIID iid) {
  return iid == IID_IPellamAppletInterface ? S_OK : S_FALSE;
}

}  // namespace pellam::styles
