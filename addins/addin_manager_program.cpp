/*
 * Decides, before any window exists, whether a start goes on, ends at once or only changes the
 * registration. BeginAddinManagerProgram takes the named mutex first and splits on the outcome:
 * with an earlier holder the start ends, and otherwise a registration switch leads to Register or
 * Unregister and sets the exit status. A start with neither returns with the status unset and goes
 * on to the windows. Both registration directions share one script and one replacement table, so
 * removal looks for the same names that registration wrote.
 */
#include "addins/addin_manager_program.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "addins/addin_manager_object.h"
#include "addins/context_menu_control.h"
#include "common/prefs/product_key.h"
#include "interfaces/addin_manager.h"
#include "interfaces/applet.h"
#include "platform/base/hresult_exception.h"
#include "platform/base/last_error.h"
#include "platform/base/win_error.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/local_server.h"
#include "platform/fs/file_paths.h"
#include "platform/registry/registrar.h"
#include "platform/registry/type_library_keys.h"
#include "platform/sys/handle.h"
#include "platform/sys/mutex.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

constexpr char16_t kMutexName[] = u"P21AddinManager";
constexpr WORD kScriptResource = 132;

std::vector<std::pair<std::u16string, std::u16string>> Replacements(
    const std::filesystem::path& program) {
  // The class and program ids come from the shared constants, so the registered class is the one
  // ActivateRunningInstance later asks for.
  return {
      {u"Module", WidePath(program)},
      {u"RegCompany", ToUtf16(kCompanyName)},
      {u"RegProduct", ToUtf16(kProductName)},
      {u"Product", u"Pellam2020"},
      {u"ProductJ", u"Pellam2020"},
      {u"ProductFullNameJ", u"Pellam2020"},
      {u"ClsID", GuidToU16String(CLSID_HnxAddinManager)},
      {u"ProgID", kAddinManagerProgId},
  };
}

// The first failing step ends the chain and gives the result. The menu entries are refreshed even
// then, and their outcome does not enter the result.
HRESULT Register(const std::filesystem::path& program) {
  HRESULT hr = RunRegistrationScript(kScriptResource, Replacements(program), true);
  if (SUCCEEDED(hr)) hr = RegisterTypeLibraryKeys(HnxAddinManagerLibDescriptor(), program);
  if (SUCCEEDED(hr)) hr = WriteProgramServiceFile(program);
  // The entries the user installed are rewritten with the targets now
  // configured; absent ones stay absent.
  ContextMenuControl menu;
  // The order matters: loading enables all entries, detection turns off those without a key, and
  // applying then writes only what is left. Without the detection the entries a user never
  // installed would be created.
  menu.LoadEntries();
  menu.DetectInstalled();
  menu.ApplyEntries();
  return hr;
}

// The menu entries go first and do not affect the result. After that each step needs the one
// before: if the script fails, the type library keys and the service file stay.
HRESULT Unregister(const std::filesystem::path& program) {
  ContextMenuControl menu;
  menu.LoadEntries();
  menu.RemoveAllEntries();
  HRESULT hr = RunRegistrationScript(kScriptResource, Replacements(program), false);
  if (SUCCEEDED(hr)) hr = UnregisterTypeLibraryKeys(HnxAddinManagerLibDescriptor());
  if (SUCCEEDED(hr)) hr = RemoveProgramServiceFile(program);
  return hr;
}

// Hands the start to the running instance; failures end it silently.
void ActivateRunningInstance() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  {
    // The inner block releases the interface before CoUninitialize, since it must not be used once
    // COM is shut down for the thread.
    ComPtr<IPellamAppletInterface> running;
    if (SUCCEEDED(CoCreateInstance(CLSID_HnxAddinManager, nullptr, CLSCTX_LOCAL_SERVER,
                                   IID_IPellamAppletInterface,
                                   reinterpret_cast<void**>(running.GetAddressOf())))) {
      LONG hwnd = 0;
      if (SUCCEEDED(running->Command(0, nullptr, nullptr))) (void)running->GetHwnd(&hwnd);
    }
  }
  CoUninitialize();
}

}  // namespace

AddinManagerStart BeginAddinManagerProgram(int argc, char** argv) {
  // The applet face a second start reaches the running instance through.
  RegisterAppletIdl();
  RegisterAddinManagerIdl();
  AddinManagerStart start;
  // The handle travels out in the result. The name exists only while some handle to it is open, so
  // closing it early would let a second start pass as the first.
  start.mutex = UniqueHandle(CreateMutex(nullptr, TRUE, kMutexName));
  const RegistrationSwitch registration = RegistrationSwitchOf(argc, argv);
  // CreateMutex also returns a valid handle when the name exists already, so only the error code
  // tells a second start from the first.
  if (start.mutex && GetLastError() == static_cast<DWORD>(ERROR_ALREADY_EXISTS)) {
    if (!HasWholeSwitch(argc, argv, "Embedding")) ActivateRunningInstance();
    if (registration == RegistrationSwitch::kNone) {
      start.status = 0;
      return start;
    }
    // An installer must learn that its switch did nothing.
    std::fprintf(stderr,
                 "P21AddinManager: another instance is running; nothing was registered or "
                 "unregistered\n");
    start.status = 1;
    return start;
  }
  if (registration != RegistrationSwitch::kNone) {
    HRESULT hr = E_UNEXPECTED;
    try {
      const std::filesystem::path program = ProgramPath();
      hr = registration == RegistrationSwitch::kRegister ? Register(program) : Unregister(program);
    } catch (const std::exception&) {
      hr = E_UNEXPECTED;
    }
    // The status is set on success too, so a start with a registration switch never goes on to the
    // windows.
    start.status = FAILED(hr) ? ExitWithHresult(hr) : 0;
  }
  return start;
}

AddinSwitches AddinSwitchesOf(int argc, char** argv) {
  // The values follow the field order of AddinSwitches. All are bool, so a swap would compile and
  // exchange the switches.
  return {HasWholeSwitch(argc, argv, "StartMenu"), HasWholeSwitch(argc, argv, "ScreenShot"),
          HasWholeSwitch(argc, argv, "Silence")};
}

}  // namespace pellam::addins
