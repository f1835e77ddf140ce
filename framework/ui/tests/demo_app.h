// A small program on the framework's skeleton, for the tests: its applet
// object brings up one window listing the commands it was handed; the window
// is an idler that counts idle rounds and has a button whose handler throws.
// It reports on standard output, one line each: "serving", "language <n>",
// "command: <text>", "forward", "idle". With "-FailStart" its start throws.
//
// Threading: the user-interface thread.
#pragma once

#include <string>

#include <QLabel>
#include <QWidget>

#include "framework/app/idle_owner.h"
#include "framework/ui/app_base.h"
#include "interfaces/applet.h"
#include "platform/base/guid.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::framework::demo {

inline constexpr CLSID kClsid = MakeGuid("9C9A6537-F65A-4D34-A8BF-B448CB9B1BDA");
inline constexpr char16_t kProgId[] = u"Pellam.FrameworkDemo";
inline constexpr char kProgram[] = "framework_demo";
inline constexpr char16_t kFailingApplet[] = u"User Dictionary Editor";

class DemoWindow final : public QWidget, public IdleOwner::Idler {
 public:
  DemoWindow();

  void AddCommand(const std::u16string& command);
  bool OnIdle() override;
  int idle_rounds() const { return idle_rounds_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* commands_;
  QLabel* idle_;
  int idle_rounds_ = 0;
};

class DemoApp final : public AppBase {
 public:
  DemoApp(int& argc, char** argv);

  static DemoApp* Instance() { return static_cast<DemoApp*>(qApp); }

  // Shows the window (made on first use), brings it forward, lists `command`.
  void ShowCommand(const std::u16string& command);
  DemoWindow* window() const { return window_; }
  void OnWindowClosed();

 protected:
  bool StartApplication() override;
  int OnExitApplication() override;

 private:
  ComPtr<IPellamAppletInterface2> own_applet_;
  DemoWindow* window_ = nullptr;
};

// The program's application object: keeps the server module locked while it
// lives.
class DemoApplet final : public ComObject<DemoApplet, DispatchImpl<IPellamAppletInterface2>> {
 public:
  DemoApplet();
  ~DemoApplet() override;

  HRESULT Command(LONG command, BSTR names, BSTR pair) override;
  HRESULT GetHwnd(LONG* hwnd) override;
  HRESULT Quit(LONG* result) override;
  HRESULT CommandEx(LONG command, BSTR names, BSTR pair, BSTR style) override;
};

}  // namespace pellam::framework::demo
