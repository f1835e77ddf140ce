#include "platform/com/transport/local_server.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/com/bus/service_file.h"
#include "platform/com/transport/activation.h"
#include "platform/com/transport/apartment.h"
#include "platform/com/transport/class_table.h"
#include "platform/com/transport/com_transport.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

enum class Mode { kServe, kRegister, kUnregister };

std::string g_program_name = "server";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

HRESULT SetString(const std::u16string& key, LPCWSTR name, const std::u16string& value) {
  HKEY handle = nullptr;
  LSTATUS status = RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &handle, nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(handle);
  }
  return HRESULT_FROM_WIN32(status);
}

HRESULT Register(const LocalServerOptions& options, const std::filesystem::path& program,
                 const std::string& bus_name) {
  const std::u16string server = ToUtf16(program.string());
  for (const auto& c : options.classes) {
    const std::u16string clsid = GuidToU16String(c.clsid);
    const std::u16string key = u"CLSID\\" + clsid;
    for (HRESULT hr : {SetString(key, nullptr, c.description),
                       SetString(key + u"\\LocalServer32", nullptr, server),
                       SetString(key + u"\\LocalServer32", u"BusName", ToUtf16(bus_name)),
                       SetString(key + u"\\ProgID", nullptr, c.progid),
                       SetString(c.progid, nullptr, c.description),
                       SetString(c.progid + u"\\CLSID", nullptr, clsid)}) {
      if (FAILED(hr)) return hr;
    }
  }
  try {
    bus::WriteServiceFile(bus_name, program);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", g_program_name.c_str(), e.what());
    return E_ACCESSDENIED;
  }
  return S_OK;
}

HRESULT Unregister(const LocalServerOptions& options, const std::string& bus_name) {
  for (const auto& c : options.classes) {
    for (const std::u16string& key : {u"CLSID\\" + GuidToU16String(c.clsid), c.progid}) {
      LSTATUS status = RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str());
      if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        return HRESULT_FROM_WIN32(status);
      }
    }
  }
  try {
    bus::RemoveServiceFile(bus_name);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", g_program_name.c_str(), e.what());
    return E_ACCESSDENIED;
  }
  return S_OK;
}

HRESULT Serve(const LocalServerOptions& options, const std::string& bus_name) {
  std::mutex mu;
  std::condition_variable changed;
  bool unlocked = false;
  OnServerProcessUnlocked([&] {
    std::lock_guard lock(mu);
    unlocked = true;
    changed.notify_all();
  });
  auto& transport = ComTransport::Get();
  std::vector<DWORD> cookies;
  HRESULT hr = S_OK;
  for (const auto& c : options.classes) {
    ComPtr<IClassFactory> factory = c.make_factory();
    DWORD cookie = 0;
    hr = CoRegisterClassObject(c.clsid, factory.Get(), CLSCTX_LOCAL_SERVER,
                               REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED, &cookie);
    if (FAILED(hr)) break;
    cookies.push_back(cookie);
  }
  if (SUCCEEDED(hr)) {
    // The class objects must answer before the name is visible.
    ExportClassTable();
    CoResumeClassObjects();
    if (!transport.bus().RequestName(bus_name)) hr = CO_E_SERVER_EXEC_FAILURE;
  }
  if (SUCCEEDED(hr)) {
    std::unique_lock lock(mu);
    while (!unlocked) {
      if (!changed.wait_for(lock, options.idle_limit, [&] { return unlocked; }) &&
          ServerProcessLocks() == 0) {
        break;  // started, but nobody came
      }
    }
  }
  CoSuspendClassObjects();
  transport.bus().ReleaseName(bus_name);
  for (DWORD cookie : cookies) CoRevokeClassObject(cookie);
  UnexportClassTable();
  transport.WaitForRunningCalls();
  OnServerProcessUnlocked(nullptr);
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
  Mode mode = Mode::kServe;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) continue;
    const std::string name = Lower(arg.substr(1));
    if (name == "regserver") mode = Mode::kRegister;
    if (name == "unregserver") mode = Mode::kUnregister;
  }
  const std::string bus_name = BusNameForProgram(program);
  HRESULT hr = S_OK;
  switch (mode) {
    case Mode::kRegister:
      hr = Register(options, program, bus_name);
      break;
    case Mode::kUnregister:
      hr = Unregister(options, bus_name);
      break;
    case Mode::kServe:
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      try {
        hr = Serve(options, bus_name);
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
