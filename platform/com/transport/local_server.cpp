#include "platform/com/transport/local_server.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/com/co_runtime.h"
#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/transport_runtime.h"

namespace pellam {
namespace {

enum class Mode { kServe, kRegister, kUnregister };

std::string g_program_name = "server";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

Mode ModeOf(int argc, char** argv) {
  Mode mode = Mode::kServe;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) continue;
    const std::string name = Lower(arg.substr(1));
    if (name == "regserver") mode = Mode::kRegister;
    if (name == "unregserver") mode = Mode::kUnregister;
  }
  return mode;
}

HRESULT Serve(const LocalServerOptions& options, const std::string& bus_name) {
  auto& transport = ComTransport::Get();
  transport.SetCallTimeout(options.callback_timeout);
  // Without its bus a server can serve nobody, whatever it is doing: it ends.
  transport.bus().OnLost([] {
    std::fprintf(stderr, "%s: lost the bus connection\n", g_program_name.c_str());
    std::_Exit(1);
  });
  auto runtime = TransportRuntime::Shared();
  std::vector<DWORD> cookies;
  HRESULT hr = S_OK;
  for (const auto& c : options.classes) {
    ComPtr<IClassFactory> factory = c.make_factory();
    DWORD cookie = 0;
    hr = CoRegisterClassObject(c.info.clsid, factory.Get(), CLSCTX_LOCAL_SERVER,
                               c.flags | REGCLS_SUSPENDED, &cookie);
    if (FAILED(hr)) break;
    cookies.push_back(cookie);
  }
  // The class objects must answer before the name is visible.
  if (SUCCEEDED(hr)) hr = CoResumeClassObjects();
  if (SUCCEEDED(hr) && !runtime->TakeServerName(bus_name)) hr = CO_E_SERVER_EXEC_FAILURE;
  if (SUCCEEDED(hr)) runtime->WaitForServerEnd(options.idle_limit);
  CoSuspendClassObjects();
  runtime->ReleaseServerName();
  for (DWORD cookie : cookies) CoRevokeClassObject(cookie);
  runtime->StopServingClasses();
  transport.WaitForRunningCalls();
  return hr;
}

}  // namespace

int ExitWithHresult(HRESULT hr) {
  std::fprintf(stderr, "%s: error 0x%08X\n", g_program_name.c_str(), static_cast<unsigned>(hr));
  return 1;
}

int RunLocalServer(int argc, char** argv, const LocalServerOptions& options) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (argc > 0) g_program_name = std::filesystem::path(argv[0]).filename().string();
  if (error) return ExitWithHresult(E_UNEXPECTED);
  std::vector<LocalServerClassInfo> infos;
  for (const auto& c : options.classes) infos.push_back(c.info);
  HRESULT hr = S_OK;
  switch (ModeOf(argc, argv)) {
    case Mode::kRegister:
      hr = RegisterLocalServer(infos, program);
      break;
    case Mode::kUnregister:
      hr = UnregisterLocalServer(infos, program);
      break;
    case Mode::kServe:
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      try {
        hr = Serve(options, BusNameForProgram(program));
      } catch (const bus::BusError& e) {
        std::fprintf(stderr, "%s: %s\n", g_program_name.c_str(), e.what());
        hr = CO_E_SERVER_EXEC_FAILURE;
      }
      CoUninitialize();
      break;
  }
  return FAILED(hr) ? ExitWithHresult(hr) : 0;
}

}  // namespace pellam
