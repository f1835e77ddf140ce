/*
 * Runs the COM server side of a program: registration, serving, lock counting and the decision to
 * quit. Begin opens the session and, with a linger set, starts a watching thread; without one, the
 * Unlock that brings the count to zero calls quit_ itself. End stops the watcher before it closes
 * the session.
 */
#include "framework/app/app_server_module.h"

#include <filesystem>

#include "interfaces/applet.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/transport/transport_runtime.h"

namespace pellam::framework {
namespace {

// The program file; E_UNEXPECTED when the system does not tell.
std::filesystem::path ProgramPath() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw HresultException(E_UNEXPECTED);
  return program;
}

}  // namespace

AppServerModule::AppServerModule(std::vector<LocalServerClass> classes, std::function<void()> quit)
    : classes_(std::move(classes)), quit_(std::move(quit)) {
  RegisterAppletIdl();
}

std::optional<int> AppServerModule::HandleRegistration(int argc, char** argv) const {
  const RegistrationSwitch found = RegistrationSwitchOf(argc, argv);
  if (found == RegistrationSwitch::kNone) return std::nullopt;
  std::vector<LocalServerClassInfo> infos;
  for (const auto& c : classes_) infos.push_back(c.info);
  HRESULT hr = S_OK;
  try {
    // ProgramPath may throw; the catch turns that into the same exit status as a failed
    // registration.
    const std::filesystem::path program = ProgramPath();
    hr = found == RegistrationSwitch::kRegister ? RegisterLocalServer(infos, program)
                                                : UnregisterLocalServer(infos, program);
  } catch (const HresultException& e) {
    hr = e.hr();
  }
  return FAILED(hr) ? ExitWithHresult(hr) : 0;
}

AppServerModule::~AppServerModule() {
  End();
}

void AppServerModule::SetLinger(std::chrono::milliseconds linger,
                                std::chrono::milliseconds startup_limit) {
  linger_ = linger;
  startup_limit_ = startup_limit;
}

// Reads linger_ once to decide on the watcher, so SetLinger has no such effect afterwards. The
// false return comes before the thread starts and leaves nothing to join.
bool AppServerModule::Begin() {
  const HRESULT hr = session_.Begin(classes_, BusNameForProgram(ProgramPath()));
  if (hr == CO_E_SERVER_EXEC_FAILURE) return false;
  ThrowIfFailed(hr);
  if (linger_.count() > 0) {
    watcher_ = std::thread([this] {
      TransportRuntime::Shared()->WaitForServerEnd(startup_limit_, linger_);
      // ending_ tells a wait that End broke off from one that ran out, so a deliberate stop does
      // not call quit_.
      if (!ending_ && quit_) quit_();
    });
  }
  return true;
}

// Asks for the first class as a local server, so the call reaches the process that serves it.
// E_UNEXPECTED means there is no class to ask for.
HRESULT AppServerModule::HandOverCommand(const std::u16string& command) const {
  if (classes_.empty()) return E_UNEXPECTED;
  ComPtr<IPellamAppletInterface2> running;
  HRESULT hr = CoCreateInstance(classes_.front().info.clsid, nullptr, CLSCTX_LOCAL_SERVER,
                                IID_IPellamAppletInterface2,
                                reinterpret_cast<void**>(running.GetAddressOf()));
  if (FAILED(hr)) return hr;
  Bstr text(command);
  return running->CommandEx(0, text.Get(), nullptr, nullptr);
}

// Must not run on the watching thread, which cannot join itself, so quit_ must not call it
// directly when there is a linger. A second call finds no joinable thread.
void AppServerModule::End() {
  if (watcher_.joinable()) {
    // Set before the wait is broken off, so the woken thread already sees it.
    ending_ = true;
    TransportRuntime::Shared()->StopWaitingForServerEnd();
    watcher_.join();
  }
  session_.End();
}

void AppServerModule::Lock() {
  ever_locked_ = true;
  CoAddRefServerProcess();
}

ULONG AppServerModule::Unlock() {
  // An unlock without a lock is a caller's fault; it must not end the program.
  if (ServerProcessLockCount() == 0) return 0;
  const ULONG left = CoReleaseServerProcess();
  // With a linger the watching thread decides.
  if (left == 0 && linger_.count() == 0 && quit_) quit_();
  return left;
}

}  // namespace pellam::framework
