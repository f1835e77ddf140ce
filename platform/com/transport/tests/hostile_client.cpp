// A hostile client of the transport's test server, for the process tests:
//
//   transport_test_hostile <connections> <calls per connection>
//
// Opens that many bus connections; each exports an object that takes calls
// and never answers them, activates a test object of its own and, once all
// have, sends it that many CallBack(its silent object, 1) calls: each holds a
// server thread in a callback nobody answers. Every call that comes back
// (refused, or timed out) is sent again at once. Prints "parked P refused R"
// whenever the counts change: P callbacks that reached it so far, R calls
// the server refused. Runs until its standard input ends.
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/bus/bus_connection.h"
#include "platform/com/dispatch.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/transport_runtime.h"
#include "platform/testing/test_server_ids.h"

namespace pellam {
namespace {

std::mutex g_mu;
std::condition_variable g_changed;
long g_parked = 0;
long g_refused = 0;
std::vector<bus::IncomingCall> g_held;  // never answered

void Note(long parked, long refused) {
  {
    std::lock_guard lock(g_mu);
    g_parked += parked;
    g_refused += refused;
  }
  g_changed.notify_all();
}

class Attacker {
 public:
  explicit Attacker(int calls) : bus_(bus::BusConnection::OpenSession()), calls_(calls) {
    const std::vector<bus::ExportedMember> members = {
        {member::kGetIDsOfNames, bus::kMaxSmallPayload, false},
        {member::kInvoke, bus::kMaxSmallPayload, false},
        {member::kRelease, bus::kMaxSmallPayload, false},
        {member::kQueryInterface, bus::kMaxSmallPayload, false}};
    export_ = bus_->Export("/silent", members, [](bus::IncomingCall call) {
      if (call.member() == member::kRelease) return;
      {
        std::lock_guard lock(g_mu);
        g_held.push_back(std::move(call));
      }
      Note(1, 0);
    });
  }

  // Activates a test object; false when activation fails.
  bool Activate() {
    WireWriter activate;
    activate.PutGuid(test_server::kClsid);
    activate.PutGuid(IID_IDispatch);
    const auto server = LocalServerBusName(test_server::kClsid);
    if (!server) return false;
    bus::Reply made =
        bus_->CallAsync(*server, kClassesPath, "CreateInstance", activate.bytes(), {}).Take();
    if (!made.ok()) return false;
    WireReader in(made.payload);
    if (in.Get<HRESULT>() != S_OK || in.Get<std::uint8_t>() != 1) return false;
    owner_ = in.GetString();
    path_ = in.GetString();
    WireWriter call_back;
    call_back.PutGuid(IID_IDispatch);
    call_back.Put<DISPID>(test_server::kCallBack);
    call_back.Put<LCID>(0);
    call_back.Put<WORD>(DISPATCH_METHOD);
    call_back.Put<std::uint32_t>(2);
    call_back.Put<std::uint8_t>(0);  // rounds, the last argument
    call_back.Put<VARTYPE>(VT_EMPTY);
    call_back.Put<VARTYPE>(VT_I4);
    call_back.Put<LONG>(1);
    call_back.Put<std::uint8_t>(0);  // the object to call back
    call_back.Put<VARTYPE>(VT_EMPTY);
    call_back.Put<VARTYPE>(VT_DISPATCH);
    call_back.Put<std::uint8_t>(1);
    call_back.PutString(bus_->UniqueName());
    call_back.PutString("/silent");
    call_back.PutGuid(IID_IDispatch);
    call_back.Put<std::uint32_t>(0);
    call_back.Put<std::uint8_t>(1);
    request_ = call_back.bytes();
    return true;
  }

  // Parks the calls on the object.
  void Attack() {
    slots_.resize(calls_);
    for (int i = 0; i < calls_; ++i) Send(i);
  }

  // Sends call `slot` again once it has come back; runs on the one thread
  // that sends, which thereby never reads a slot before it is filled.
  void Resend(int slot) {
    if (slots_[slot]->Take().error_name == bus::kErrorBusy) Note(0, 1);
    Send(slot);
  }

 private:
  void Send(int slot);

  std::shared_ptr<bus::BusConnection> bus_;
  std::unique_ptr<bus::BusExport> export_;
  int calls_;
  std::string owner_, path_;
  bus::Bytes request_;
  std::vector<std::optional<bus::PendingCall>> slots_;
};

// The calls that came back, for the sending thread.
std::deque<std::pair<Attacker*, int>> g_returned;  // guarded by g_mu

void Attacker::Send(int slot) {
  slots_[slot] = bus_->CallAsync(owner_, path_, member::kInvoke, request_, [this, slot] {
    {
      std::lock_guard lock(g_mu);
      g_returned.emplace_back(this, slot);
    }
    g_changed.notify_all();
  });
}

}  // namespace
}  // namespace pellam

int main(int argc, char** argv) {
  using namespace pellam;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <connections> <calls per connection>\n", argv[0]);
    return 2;
  }
  const int connections = std::atoi(argv[1]);
  const int calls = std::atoi(argv[2]);
  std::vector<std::unique_ptr<Attacker>> attackers;
  for (int i = 0; i < connections; ++i) {
    attackers.push_back(std::make_unique<Attacker>(calls));
    if (!attackers.back()->Activate()) {
      std::fprintf(stderr, "activation failed\n");
      return 1;
    }
  }
  for (auto& attacker : attackers) attacker->Attack();
  std::thread([] {
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    std::_Exit(0);  // the held calls and connections end with the process
  }).detach();
  // This thread sends what came back and shows the counts.
  long shown_parked = -1, shown_refused = -1;
  auto shown = std::chrono::steady_clock::now();
  std::unique_lock lock(g_mu);
  for (;;) {
    g_changed.wait_for(lock, std::chrono::milliseconds(20), [] { return !g_returned.empty(); });
    while (!g_returned.empty()) {
      const auto [attacker, slot] = g_returned.front();
      g_returned.pop_front();
      lock.unlock();
      attacker->Resend(slot);
      lock.lock();
    }
    const auto now = std::chrono::steady_clock::now();
    if ((g_parked != shown_parked || g_refused != shown_refused) &&
        now - shown >= std::chrono::milliseconds(20)) {
      shown_parked = g_parked;
      shown_refused = g_refused;
      shown = now;
      std::printf("parked %ld refused %ld\n", shown_parked, shown_refused);
      std::fflush(stdout);
    }
  }
}
