// The baseline is a plain sdbus-c++ method call carrying the same 64 bytes as
// an array of 16-bit units; the bus layer carries them as its payload.
#include <benchmark/benchmark.h>

#include <sdbus-c++/sdbus-c++.h>

#include "platform/com/bus/bus_connection.h"

namespace {

using pellam::bus::BusConnection;
using pellam::bus::Bytes;
using pellam::bus::IncomingCall;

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

void BusLayerEcho(benchmark::State& state) {
  auto server = BusConnection::OpenSession();
  auto client = BusConnection::OpenSession();
  auto exported = server->Export("/echo", {"Echo"}, [](IncomingCall call) {
    Bytes payload = call.payload();
    call.Reply(payload);
  });
  const Bytes payload(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    auto reply = client->CallAsync(server->UniqueName(), "/echo", "Echo", payload, {}).Take();
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BusLayerEcho)->Arg(64)->Arg(32 << 20)->UseRealTime();

}  // namespace
