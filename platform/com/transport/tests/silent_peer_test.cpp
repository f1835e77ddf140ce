// Peers that misbehave towards a real server process: one that parks hundreds
// of calls whose callbacks it never answers must not stop the server serving
// others, and the calls beyond its share are refused at once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/co_runtime.h"
#include "platform/com/dispatch.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/transport_runtime.h"
#include "platform/testing/test_server_ids.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;

const std::string kServer = std::string(PELLAM_BIN_DIR) + "/" + test_server::kProgram;

// A second connection to the bus playing a hostile client: it exports an
// object that takes calls and never answers them.
class SilentPeer {
 public:
  SilentPeer() : bus_(bus::BusConnection::OpenSession()) {
    const std::vector<bus::ExportedMember> members = {
        {member::kGetIDsOfNames, bus::kMaxSmallPayload, false},
        {member::kInvoke, bus::kMaxSmallPayload, false},
        {member::kRelease, bus::kMaxSmallPayload, false},
        {member::kQueryInterface, bus::kMaxSmallPayload, false}};
    export_ = bus_->Export("/silent", members, [this](bus::IncomingCall call) {
      std::lock_guard lock(mu_);
      if (call.member() == member::kRelease) return;
      parked_.push_back(std::move(call));
      changed_.notify_all();
    });
  }
  ~SilentPeer() {
    // Answers everything it held (as failures) before it leaves the bus.
    export_.reset();
    std::vector<bus::IncomingCall> parked;
    {
      std::lock_guard lock(mu_);
      parked.swap(parked_);
    }
  }

  bus::BusConnection& bus() { return *bus_; }

  // Waits until `count` calls are parked here; false after a generous bound.
  bool WaitParked(std::size_t count) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, 60s, [&] { return parked_.size() >= count; });
  }

  // A reference to the silent object as the transport writes one.
  void WriteReference(WireWriter& out) {
    out.Put<std::uint8_t>(1);
    out.PutString(bus_->UniqueName());
    out.PutString("/silent");
    out.PutGuid(IID_IDispatch);
  }

 private:
  std::shared_ptr<bus::BusConnection> bus_;
  std::unique_ptr<bus::BusExport> export_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<bus::IncomingCall> parked_;
};

TEST(SilentPeerTest, APeerParkingHundredsOfCallsLeavesOthersServed) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  ASSERT_EQ(std::system((kServer + " -RegServer").c_str()), 0);
  auto peer = std::make_unique<SilentPeer>();

  // The hostile peer activates the test object itself.
  WireWriter activate;
  activate.PutGuid(test_server::kClsid);
  activate.PutGuid(IID_IDispatch);
  const std::string server = *LocalServerBusName(test_server::kClsid);
  bus::Reply made =
      peer->bus().CallAsync(server, kClassesPath, "CreateInstance", activate.bytes(), {}).Take();
  ASSERT_TRUE(made.ok()) << made.error_message;
  WireReader in(made.payload);
  ASSERT_EQ(in.Get<HRESULT>(), S_OK);
  ASSERT_EQ(in.Get<std::uint8_t>(), 1);
  const std::string owner = in.GetString();
  const std::string path = in.GetString();

  // Hundreds of CallBack(silent object, 1): each holds a server thread in a
  // callback the peer never answers.
  constexpr int kCalls = 300;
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
  peer->WriteReference(call_back);
  call_back.Put<std::uint32_t>(0);
  call_back.Put<std::uint8_t>(1);
  std::vector<bus::PendingCall> parked;
  for (int i = 0; i < kCalls; ++i) {
    parked.push_back(peer->bus().CallAsync(owner, path, member::kInvoke, call_back.bytes(), {}));
  }
  // The peer gets its share of the server's threads, and no more: the rest
  // are refused at once.
  ASSERT_TRUE(peer->WaitParked(bus::kMaxCallsPerPeer));
  // The refusals are on their way back; the bound only ends a failing run.
  int refused = 0;
  std::vector<bool> taken(parked.size(), false);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (refused < kCalls - bus::kMaxCallsPerPeer - 1 &&
         std::chrono::steady_clock::now() < deadline) {
    for (std::size_t i = 0; i < parked.size(); ++i) {
      if (taken[i] || !parked[i].Done()) continue;
      taken[i] = true;
      if (parked[i].Take().error_name == bus::kErrorBusy) ++refused;
    }
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_GE(refused, kCalls - bus::kMaxCallsPerPeer - 1);

  // Another client is served meanwhile: activation and a call. The bound is
  // generous; without the limit the call waits for the parked callbacks.
  auto other = std::async(std::launch::async, [] {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(test_server::kProgId, &clsid))) return E_FAIL;
    ComPtr<IDispatch> object;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(object.GetAddressOf()));
    if (FAILED(hr)) return hr;
    DISPPARAMS none{};
    Variant pid;
    return object->Invoke(test_server::kPid, GUID_NULL, 0, DISPATCH_METHOD, &none, pid.get(),
                          nullptr, nullptr);
  });
  const bool served = other.wait_for(30s) == std::future_status::ready;
  EXPECT_TRUE(served) << "another client waited behind the parked calls";
  peer.reset();  // answers the parked callbacks, freeing the server's threads
  EXPECT_EQ(other.get(), S_OK);
}

}  // namespace
}  // namespace pellam
