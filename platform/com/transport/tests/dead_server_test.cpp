// A server that dies or loses its bus: a client waiting for its callback
// wakes with RPC_E_DISCONNECTED, and a server whose bus goes away ends.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/com/co_runtime.h"
#include "platform/com/dispatch.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/tests/private_bus.h"
#include "platform/com/transport/tests/test_server_path.h"
#include "platform/testing/test_server_ids.h"

extern char** environ;

namespace pellam {
namespace {

using namespace std::chrono_literals;

using test_server::kServerPath;

TEST(DeadServerTest, WaitForACallbackEndsWhenTheServerIsKilled) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  ASSERT_EQ(std::system((kServerPath + " -RegServer").c_str()), 0);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(test_server::kProgId, &clsid), S_OK);
  ComPtr<IDispatch> object;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(object.GetAddressOf())),
            S_OK);
  DISPPARAMS none{};
  Variant pid;
  ASSERT_EQ(object->Invoke(test_server::kPid, GUID_NULL, 0, DISPATCH_METHOD, &none, pid.get(),
                           nullptr, nullptr),
            S_OK);
  // The callback that would set `done` never comes: the server dies.
  Event done(Event::Kind::kManual);
  // A watch made once, while the server lives, also sees it go.
  const CallbackWatch watch(object.Get());
  EXPECT_EQ(watch.Wait(done.get(), 0), RPC_S_CALLPENDING);
  auto waiting = std::async(std::launch::async, [&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    return WaitForCallbackFrom(object.Get(), done.get(), INFINITE);
  });
  ::kill(pid.get()->lVal, SIGKILL);
  ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready) << "the wait did not end";
  EXPECT_EQ(waiting.get(), RPC_E_DISCONNECTED);
  EXPECT_EQ(watch.Wait(done.get(), 30'000), RPC_E_DISCONNECTED);
  // A wait begun after the server is gone ends at once, and a set event wins.
  EXPECT_EQ(WaitForCallbackFrom(object.Get(), done.get(), INFINITE), RPC_E_DISCONNECTED);
  // Waiting on a chain of peers: the one that is gone ends the wait.
  IUnknown* const chain[] = {nullptr, object.Get()};
  EXPECT_EQ(WaitForCallbackFrom(chain, done.get(), INFINITE), RPC_E_DISCONNECTED);
  done.Set();
  EXPECT_EQ(WaitForCallbackFrom(object.Get(), done.get(), INFINITE), S_OK);
  EXPECT_EQ(WaitForCallbackFrom(chain, done.get(), INFINITE), S_OK);
  EXPECT_EQ(watch.Wait(done.get(), INFINITE), S_OK);
}

TEST(DeadServerTest, AServerWhoseBusGoesAwayEnds) {
  // A bus of its own for the server, which is started on it directly.
  const auto bus = StartPrivateBus();
  ASSERT_TRUE(bus) << "no bus daemon";
  const std::string& address = bus->address;
  const pid_t bus_pid = bus->pid;
  const std::string variable = "DBUS_SESSION_BUS_ADDRESS=" + address;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    if (!std::string_view(*e).starts_with("DBUS_SESSION_BUS_ADDRESS=")) env.push_back(*e);
  }
  env.push_back(const_cast<char*>(variable.c_str()));
  env.push_back(nullptr);
  char embedding[] = "-Embedding";
  char* argv[] = {const_cast<char*>(kServerPath.c_str()), embedding, nullptr};
  pid_t server = 0;
  ASSERT_EQ(::posix_spawn(&server, kServerPath.c_str(), nullptr, nullptr, argv, env.data()), 0);
  // Once the server holds its name there, the bus goes away.
  const std::string ask = "dbus-send --bus='" + address +
                          "' --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                          "org.freedesktop.DBus.NameHasOwner string:" +
                          BusNameForProgram(kServerPath) + " 2>/dev/null";
  bool up = false;
  for (int i = 0; i < 3000 && !up; ++i) {
    up = CommandOutput(ask).find("boolean true") != std::string::npos;
    if (!up) std::this_thread::sleep_for(10ms);
  }
  ::kill(bus_pid, SIGKILL);
  ASSERT_TRUE(up) << "the server never took its name";
  // It ends by itself, long before its idle limit would end it.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 3000 && ended == 0; ++i) {
    ended = ::waitpid(server, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(10ms);
  }
  if (ended == 0) ::kill(server, SIGKILL);
  ASSERT_EQ(ended, server) << "the server outlived its bus";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
}

}  // namespace
}  // namespace pellam
