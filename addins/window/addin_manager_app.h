// The add-in manager's application, on the skeleton (AppBase): it serves
// "P21AddinManagerExe.Application" from the user-interface thread, holds
// the document and the main window, and decides what a start does:
//   "StartMenu": the window shows and the user has control; the program
//     runs until the window is closed and no client holds an object;
//   started by COM: no window until a client's Command brings it forward
//     (then as "StartMenu"); otherwise it ends with the last object;
//   a plain start: asks whether to clear every add-in setting (at once with
//     "Silence"), clears them on OK (RemoveAllAddins) and ends; the window
//     is never shown.
// "ScreenShot" makes every host show as present. The start road before it
// (mutex, registration) is addins/addin_manager_program.h.
//
// The user-interface thread, a single-threaded apartment. Not guaranteed:
// a second start reaches the window while the first is ending.
#pragma once

#include <memory>

#include <QWidget>

#include "addins/addin_document.h"
#include "addins/addin_manager_object.h"
#include "addins/addin_manager_program.h"
#include "addins/window/helper_wait.h"
#include "addins/window/main_window.h"
#include "framework/ui/app_base.h"
#include "platform/com/com_ptr.h"

namespace pellam::addins {

class AddinManagerApp final : public framework::AppBase {
 public:
  AddinManagerApp(int& argc, char** argv);
  ~AddinManagerApp() override;

  static AddinManagerApp* Instance() { return static_cast<AddinManagerApp*>(qApp); }

  // Shows the main window (made on first use), brings it forward and gives
  // the user control of the program.
  void ActivateMainWindow();
  MainWindow* window() const { return window_.get(); }

  // The plain start's work: unless `silence`, asks first (OK / Cancel,
  // owned by `parent`); on OK or with `silence` removes every add-in
  // setting without messages. True when the removal ran.
  static bool ClearAllSettings(AddinDocument& document, bool silence, QWidget* parent);

  // Shows one of the document's messages in a box owned by the main
  // window (none while it is hidden).
  static void ShowMessageBox(const AddinMessage& message, QWidget* parent);

 protected:
  bool StartApplication() override;
  int OnExitApplication() override;

 private:
  AddinSwitches switches_;
  HelperWait wait_;
  std::unique_ptr<AddinDocument> document_;
  std::unique_ptr<MainWindow> window_;
  // Held while the user has control: the program stays for the window.
  ComPtr<AddinManagerObject> user_control_;
};

}  // namespace pellam::addins
