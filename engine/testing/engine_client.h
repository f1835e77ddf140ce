// The engine server program as its clients see it, for the process tests:
// running it with switches, creating its engine by ProgID through
// activation, and watching whether it serves. The tests' thread joins the
// multithreaded apartment at the first creation.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"

namespace pellam::engine_client {

using namespace std::chrono_literals;

inline const std::string kBin = PELLAM_BIN_DIR;
inline const std::string kServer = kBin + "/P21JCtTranslationEngine";
inline constexpr char16_t kProgId[] = u"P21JCtTranslationEngine.TranslationEngine";

// The engine server program of another build, by its program name.
inline std::string ServerOf(std::string_view program) {
  return kBin + "/" + std::string(program);
}

inline int RunServer(const std::string& server, const std::string& arguments) {
  const int status = std::system((server + " " + arguments + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunServer(const std::string& arguments) {
  return RunServer(kServer, arguments);
}

inline bool ServerRunning(const std::string& server = kServer) {
  return !ComTransport::Get().bus().NameOwner(BusNameForProgram(server)).empty();
}

inline bool ServerEnds(std::chrono::seconds limit, const std::string& server = kServer) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (ServerRunning(server)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

inline ComPtr<IDispatch> CreateEngine() {
  // The tests' thread is a client in the multithreaded apartment.
  static const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  EXPECT_TRUE(SUCCEEDED(joined));
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(kProgId, &clsid), S_OK);
  ComPtr<IDispatch> engine;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(engine.GetAddressOf())),
            S_OK);
  return engine;
}

// Registers the server program and the engine's interfaces, waits for a
// server still ending from an earlier test, and creates the engine; null
// (with the failure recorded) when any step fails.
inline ComPtr<IDispatch> RegisterAndCreateEngine() {
  RegisterEngineInterfaces();
  EXPECT_EQ(RunServer("-RegServer"), 0);
  if (!ServerEnds(std::chrono::seconds(30))) {
    ADD_FAILURE() << "a server still ending would refuse the activation";
    return nullptr;
  }
  return CreateEngine();
}

}  // namespace pellam::engine_client
