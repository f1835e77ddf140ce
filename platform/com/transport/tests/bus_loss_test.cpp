// A client that loses its own bus: every wait on the bus (for a callback, in
// either apartment, or for the reply of its own call) ends with
// RPC_E_DISCONNECTED, instead of lasting for ever. The test process is the
// client, on a bus of its own that it then kills; alone in its program,
// since the transport keeps one connection for the process's life.
#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "platform/com/co_runtime.h"
#include "platform/com/dispatch.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/tests/private_bus.h"
#include "platform/com/transport/tests/test_server_path.h"
#include "platform/testing/test_server_ids.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;

using test_server::kServerPath;

TEST(BusLossTest, EveryWaitOnTheBusEndsWhenTheClientLosesIt) {
  // Registered first, so that the new bus finds the server's service file.
  ASSERT_EQ(std::system((kServerPath + " -RegServer").c_str()), 0);
  const auto bus = StartPrivateBus();
  ASSERT_TRUE(bus) << "no bus daemon";
  ASSERT_EQ(::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address.c_str(), 1), 0);
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(test_server::kProgId, &clsid), S_OK);
  ComPtr<IDispatch> object;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(object.GetAddressOf())),
            S_OK);

  // Waits for a callback that never comes, in each apartment, and a call the
  // server holds (Block answers after a minute).
  Event done(Event::Kind::kManual);
  std::promise<void> waiting_sta, waiting_mta;
  auto wait_in = [&](DWORD model, std::promise<void>& waiting) {
    return std::async(std::launch::async, [&, model] {
      (void)CoInitializeEx(nullptr, model);
      waiting.set_value();
      const HRESULT hr = WaitForCallbackFrom(object.Get(), done.get(), INFINITE);
      CoUninitialize();
      return hr;
    });
  };
  auto sta = wait_in(COINIT_APARTMENTTHREADED, waiting_sta);
  auto mta = wait_in(COINIT_MULTITHREADED, waiting_mta);
  auto blocked = std::async(std::launch::async, [&] {
    (void)CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    DISPPARAMS none{};
    Variant opened;
    return object->Invoke(test_server::kBlock, GUID_NULL, 0, DISPATCH_METHOD, &none, opened.get(),
                          nullptr, nullptr);
  });
  waiting_sta.get_future().wait();
  waiting_mta.get_future().wait();
  ASSERT_EQ(::kill(bus->pid, SIGKILL), 0);

  // The bound is generous: without the mend they wait for ever (the call
  // for a minute).
  for (auto* wait : {&sta, &mta, &blocked}) {
    ASSERT_EQ(wait->wait_for(30s), std::future_status::ready) << "a wait outlived the bus";
    EXPECT_EQ(wait->get(), RPC_E_DISCONNECTED);
  }
  // Once the bus is lost, a wait and a call end at once.
  EXPECT_EQ(WaitForCallbackFrom(object.Get(), done.get(), INFINITE), RPC_E_DISCONNECTED);
  DISPPARAMS none{};
  Variant pid;
  EXPECT_EQ(object->Invoke(test_server::kPid, GUID_NULL, 0, DISPATCH_METHOD, &none, pid.get(),
                           nullptr, nullptr),
            RPC_E_DISCONNECTED);
  // A set event still wins over the lost bus.
  done.Set();
  EXPECT_EQ(WaitForCallbackFrom(object.Get(), done.get(), INFINITE), S_OK);
}

}  // namespace
}  // namespace pellam
