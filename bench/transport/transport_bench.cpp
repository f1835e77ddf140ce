// The baseline is a plain sdbus-c++ method call carrying the same 64 bytes as
// an array of 16-bit units; our layer carries them as a BSTR argument of an
// IDispatch::Invoke on the transport's test server, whose Echo returns it.
#include <benchmark/benchmark.h>

#include <sdbus-c++/sdbus-c++.h>

#include <cstdlib>
#include <string>

#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/transport/class_registration.h"
#include "platform/testing/test_server_ids.h"

namespace {

using pellam::ComPtr;
using pellam::Variant;

void RawSdbusEcho64(benchmark::State& state) {
  auto server = sdbus::createSessionBusConnection();
  auto object = sdbus::createObject(*server, "/echo");
  object->registerMethod("org.pellam.Bench", "Echo", "aq", "aq", [](sdbus::MethodCall call) {
    std::vector<std::uint16_t> units;
    call >> units;
    auto reply = call.createReply();
    reply << units;
    reply.send();
  });
  object->finishRegistration();
  server->enterEventLoopAsync();
  auto client = sdbus::createSessionBusConnection();
  auto proxy = sdbus::createProxy(*client, server->getUniqueName(), "/echo");
  const std::vector<std::uint16_t> units(32, u'x');
  for (auto _ : state) {
    auto call = proxy->createMethodCall("org.pellam.Bench", "Echo");
    call << units;
    auto reply = proxy->callMethod(call);
    std::vector<std::uint16_t> back;
    reply >> back;
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations());
  server->leaveEventLoop();
}
BENCHMARK(RawSdbusEcho64)->UseRealTime();

// The test server's object, registered and started on first use.
IDispatch* EchoServer() {
  static ComPtr<IDispatch> object = [] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::string server =
        std::string(PELLAM_BIN_DIR) + "/" + pellam::test_server::kProgram + " -RegServer";
    if (std::system(server.c_str()) != 0) std::abort();
    CLSID clsid{};
    ComPtr<IDispatch> made;
    if (FAILED(CLSIDFromProgID(pellam::test_server::kProgId, &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(made.GetAddressOf())))) {
      std::abort();
    }
    return made;
  }();
  return object.Get();
}

// Invoke("Echo", a BSTR of range(0) bytes), the id looked up once.
void TransportInvokeEcho(benchmark::State& state) {
  IDispatch* object = EchoServer();
  LPOLESTR name = const_cast<LPOLESTR>(u"Echo");
  DISPID id = 0;
  if (FAILED(object->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id))) {
    state.SkipWithError("no Echo");
    return;
  }
  const std::u16string text(static_cast<std::size_t>(state.range(0)) / 2, u'x');
  Variant arg(text);
  DISPPARAMS params{arg.get(), nullptr, 1, 0};
  for (auto _ : state) {
    Variant back;
    if (FAILED(object->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, back.get(), nullptr,
                              nullptr))) {
      state.SkipWithError("Invoke failed");
      return;
    }
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TransportInvokeEcho)->Arg(64)->Arg(32 << 20)->UseRealTime();

}  // namespace
