// The add-in manager's application object, "P21AddinManagerExe.Application"
// (IHnxAddinManager): the add-in folder and the Ichitaro helper's per-user
// folder for the suite's add-ins, help files of the add-in folder, and the
// applet face through which a second start reaches the running program.
// GetHwnd answers 0 (no window handle on Linux): the running program brings
// its own window forward in Command. Quit is not offered. Help files are
// opened only by a bare name of a file in the add-in folder.
//
// Object without state of its own, served on the program's user-interface
// thread; each one holds a lock of the program while it lives. The
// program's hooks are set once before the class object is served.
#pragma once

#include <functional>
#include <string>

#include "interfaces/addin_manager.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"

namespace pellam::addins {

inline constexpr char16_t kAddinManagerProgId[] = u"P21AddinManagerExe.Application";

// What the program does for the object.
struct AddinManagerHooks {
  // Brings the main window forward (creating it first when needed).
  std::function<void()> activate;
  // Opens a file with the desktop's program for it.
  std::function<void(const std::string& path)> open_file;
  // Take and give back one lock of the program (it ends when the last goes).
  std::function<void()> lock;
  std::function<void()> unlock;
};

class AddinManagerObject final
    : public ComObject<AddinManagerObject, DispatchImpl<IHnxAddinManager>, ISupportErrorInfo> {
 public:
  static void SetHooks(AddinManagerHooks hooks);

  AddinManagerObject();
  ~AddinManagerObject() override;

  HRESULT Command(LONG command, BSTR names, BSTR pair) override;
  HRESULT GetHwnd(LONG* hwnd) override;
  HRESULT Quit(LONG* result) override;
  HRESULT GetAddinFolder(BSTR* folder) override;
  HRESULT GetLocalFolder(BSTR* folder) override;
  HRESULT ShowAddinHelp(BSTR help_file) override;

  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;
};

// HKLM "...\AddinManager\FileInformation" "AddinFolder" with a separator at
// its end; empty when the key or value is missing.
std::string ReadAddinFolder();

}  // namespace pellam::addins
