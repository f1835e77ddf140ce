/*
 * Runs a program as a COM local server, or registers or unregisters it, as its command line asks.
 * Serving registers the class factories suspended, resumes them together, takes the bus name last,
 * and then blocks until the runtime says the server should end. LocalServerSession holds that
 * state and withdraws it in End, which also waits for calls still running. Failures reach the
 * shell as a message on standard error and exit status 1.
 */
#include "platform/com/transport/local_server.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/com/co_runtime.h"
#include "platform/com/transport/apartment_context.h"
#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/transport_runtime.h"
#include "platform/text/char_class.h"

namespace pellam {
namespace {

// The program's file name, for messages on standard error.
const char* ProgramName() {
  return program_invocation_short_name;
}

// The lower-cased name of a switch argument ("-RegServer", "/regserver"), or
// the empty text when the argument is not a switch as a whole.
std::string SwitchName(const std::string& arg) {
  // Only one leading character is removed: "--RegServer" becomes "-regserver", which matches
  // neither registration switch. A lone "-" counts as no switch.
  if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) return {};
  return AsciiToLower(arg.substr(1));
}

HRESULT Serve(const LocalServerOptions& options, const std::string& bus_name) {
  auto& transport = ComTransport::Get();
  transport.SetCallTimeout(options.callback_timeout);
  // Without its bus a server can serve nobody, whatever it is doing: it ends.
  transport.bus().OnLost([] {
    std::fprintf(stderr, "%s: lost the bus connection\n", ProgramName());
    // _Exit runs no destructors or exit handlers, so the session's orderly shutdown is skipped
    // here.
    std::_Exit(1);
  });
  // Its destructor calls End when this function is left, by return or by exception, so the class
  // objects are revoked before RunLocalServer reaches CoUninitialize.
  LocalServerSession session;
  const HRESULT hr = session.Begin(options.classes, bus_name);
  if (SUCCEEDED(hr)) {
    TransportRuntime::Shared()->WaitForServerEnd(options.idle_limit, options.linger);
  }
  return hr;
}

}  // namespace

LocalServerSession::~LocalServerSession() {
  End();
}

HRESULT LocalServerSession::Begin(std::span<const LocalServerClass> classes,
                                  const std::string& bus_name) {
  // Set before the first registration, so that End also undoes a start that failed partway.
  begun_ = true;
  HRESULT hr = S_OK;
  for (const auto& c : classes) {
    ComPtr<IClassFactory> factory = c.make_factory();
    DWORD cookie = 0;
    // Suspended registration keeps every class from being activated until the whole set is in
    // place. Only cookies of successful registrations are kept, so End revokes exactly those.
    hr = CoRegisterClassObject(c.info.clsid, factory.Get(), CLSCTX_LOCAL_SERVER,
                               c.flags | REGCLS_SUSPENDED, &cookie);
    if (FAILED(hr)) break;
    cookies_.push_back(cookie);
  }
  // The class objects must answer before the name is visible.
  if (SUCCEEDED(hr)) hr = CoResumeClassObjects();
  if (SUCCEEDED(hr) && !TransportRuntime::Shared()->TakeServerName(bus_name)) {
    hr = CO_E_SERVER_EXEC_FAILURE;
  }
  if (FAILED(hr)) End();
  return hr;
}

void LocalServerSession::End() {
  // Makes End run once per Begin: after a failed Begin has called it, the destructor's call
  // returns at once.
  if (!std::exchange(begun_, false)) return;
  auto runtime = TransportRuntime::Shared();
  // New work is shut out first, by suspending the classes and giving up the name; only then are
  // the factories revoked and the running calls waited for.
  CoSuspendClassObjects();
  runtime->ReleaseServerName();
  for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
  cookies_.clear();
  runtime->StopServingClasses();
  ComTransport& transport = ComTransport::Get();
  const auto apartment = ApartmentContext::Current();
  if (apartment && apartment->kind() == ApartmentContext::Kind::kSingleThreaded &&
      apartment->IsOwnerThread()) {
    // Calls already handed to this thread's apartment (its event loop has
    // ended) run here; waiting without running them would never end.
    while (!transport.WaitForRunningCalls(std::chrono::milliseconds(10))) apartment->Pump();
    return;
  }
  transport.WaitForRunningCalls();
}

// The last registration switch wins: "-regserver -unregserver" gives kUnregister. Scanning starts
// at 1 to pass over the program name.
RegistrationSwitch RegistrationSwitchOf(int argc, char** argv) {
  RegistrationSwitch found = RegistrationSwitch::kNone;
  for (int i = 1; i < argc; ++i) {
    const std::string name = SwitchName(argv[i]);
    if (name == "regserver") found = RegistrationSwitch::kRegister;
    if (name == "unregserver") found = RegistrationSwitch::kUnregister;
  }
  return found;
}

bool IsWholeSwitch(std::string_view arg, std::string_view name) {
  // The empty name is refused first, because SwitchName gives empty text for an argument that is
  // no switch, and the two would compare equal.
  return !name.empty() && SwitchName(std::string(arg)) == AsciiToLower(name);
}

bool HasWholeSwitch(int argc, char** argv, std::string_view name) {
  for (int i = 1; i < argc; ++i) {
    if (IsWholeSwitch(argv[i], name)) return true;
  }
  return false;
}

int ExitWithHresult(HRESULT hr) {
  // HRESULT is signed, hence the cast for %X; E_UNEXPECTED prints as 0x8000FFFF. The code is
  // printed because an exit status is too narrow to carry it.
  std::fprintf(stderr, "%s: error 0x%08X\n", ProgramName(), static_cast<unsigned>(hr));
  return 1;
}

int RunLocalServer(int argc, char** argv, const LocalServerOptions& options) {
  std::error_code error;
  // The link names the running executable whatever argv[0] or the working directory is, and the
  // same path serves for registration and for deriving the bus name.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return ExitWithHresult(E_UNEXPECTED);
  std::vector<LocalServerClassInfo> infos;
  for (const auto& c : options.classes) infos.push_back(c.info);
  HRESULT hr = S_OK;
  switch (RegistrationSwitchOf(argc, argv)) {
    case RegistrationSwitch::kRegister:
      hr = RegisterLocalServer(infos, program);
      break;
    case RegistrationSwitch::kUnregister:
      hr = UnregisterLocalServer(infos, program);
      break;
    case RegistrationSwitch::kNone:
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      try {
        hr = Serve(options, BusNameForProgram(program));
      } catch (const bus::BusError& e) {
        std::fprintf(stderr, "%s: %s\n", ProgramName(), e.what());
        hr = CO_E_SERVER_EXEC_FAILURE;
      }
      CoUninitialize();
      break;
  }
  return FAILED(hr) ? ExitWithHresult(hr) : 0;
}

}  // namespace pellam
