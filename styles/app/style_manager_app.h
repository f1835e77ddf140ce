// The translation-style manager's application and its automation object
// ("P21TranslationStyleManager.Application"). The program is single
// instance through the skeleton's bus name (a second start hands its
// command line over, and the running instance brings its window forward)
// and holds the named mutex "P21TranslationStyleManager" while it runs,
// which the user-data tools probe. A start by the user opens the window on
// the current pair; a start by COM opens nothing until a client asks.
//
// StyleManagerApplet::Command runs the style initialisers, then (for any
// command but -1) shows the main window, made on first use, and hands it
// the pair and style to select; it answers S_OK whatever happens.
// NoteUserDataChanged has the window read the user-data files again.
//
// Threading: the user-interface thread, a single-threaded apartment; the
// applet's calls arrive through the event loop. Not guaranteed: the pair
// and style are selected when Command returns (the window does it from its
// loop).
#pragma once

#include <memory>
#include <string>

#include "framework/ui/app_base.h"
#include "interfaces/style_manager.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/sys/handle.h"

namespace pellam::styles {

class MainWindow;

inline constexpr char16_t kStyleManagerProgId[] = u"P21TranslationStyleManager.Application";
inline constexpr char16_t kStyleManagerMutex[] = u"P21TranslationStyleManager";

class StyleManagerApp final : public framework::AppBase {
 public:
  StyleManagerApp(int& argc, char** argv);
  ~StyleManagerApp() override;

  static StyleManagerApp* Instance() { return static_cast<StyleManagerApp*>(qApp); }

  // Shows the window (made on first use for `applet`), brings it forward
  // and hands it the request; -1 only runs the initialisers.
  void Command(IUnknown* applet, LONG command, const std::string& pair, const std::string& style);
  // Hides and destroys the window; nothing without one.
  void QuitWindow();
  void NoteUserDataChanged();
  MainWindow* window() const { return window_.get(); }

 protected:
  bool StartApplication() override;
  int OnExitApplication() override;

 private:
  // The initialisers that rebuild the preinstalled styles, from the INI
  // files beside the program.
  void RunStyleInitialisers();

  UniqueHandle running_;
  std::unique_ptr<MainWindow> window_;
};

class StyleManagerApplet final
    : public ComObject<StyleManagerApplet, DispatchImpl<IPellamAppletInterface2>,
                       DispatchImpl<IStyleManagerUserData>, ISupportErrorInfo> {
 public:
  StyleManagerApplet();
  ~StyleManagerApplet() override;

  HRESULT Command(LONG command, BSTR style, BSTR pair) override;
  HRESULT GetHwnd(LONG* hwnd) override;
  HRESULT Quit(LONG* result) override;
  // A second start's hand-over: brings the window forward on the given pair
  // and style (the start's own arguments name nothing here).
  HRESULT CommandEx(LONG command, BSTR names, BSTR pair, BSTR style) override;
  HRESULT NoteUserDataChanged() override;
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;
};

}  // namespace pellam::styles
