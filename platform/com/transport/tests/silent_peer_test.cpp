// Peers that misbehave towards a real server process: a hostile client
// (transport_test_hostile, a process of its own) parks calls whose callbacks
// it never answers, from one connection or several, and sends every call
// that comes back again. Its process gets its share of the server's calls and
// no more, the calls beyond are refused at once, and another client (this
// test process) is served meanwhile; the processes of one user together are
// bounded too.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/co_runtime.h"
#include "platform/com/dispatch.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/tests/test_server_path.h"
#include "platform/testing/test_server_ids.h"

extern char** environ;

namespace pellam {
namespace {

using namespace std::chrono_literals;

using test_server::kServerPath;
const std::string kHostile = std::string(PELLAM_BIN_DIR) + "/transport_test_hostile";

// A running transport_test_hostile and the counts it last reported.
class HostileClient {
 public:
  HostileClient(int connections, int calls) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string a = std::to_string(connections), b = std::to_string(calls);
    char* argv[] = {const_cast<char*>(kHostile.c_str()), a.data(), b.data(), nullptr};
    if (::posix_spawn(&pid_, kHostile.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~HostileClient() { End(); }

  // Ends the client: its connections close, which answers what it held.
  void End() {
    if (stdin_ >= 0) ::close(std::exchange(stdin_, -1));
    if (stdout_ >= 0) ::close(std::exchange(stdout_, -1));
    if (pid_ > 0) ::waitpid(std::exchange(pid_, 0), nullptr, 0);
  }

  long parked() const { return parked_; }
  long refused() const { return refused_; }

  // Reads what the client reported within `wait`; false once it has ended.
  bool Update(std::chrono::milliseconds wait) {
    pollfd fd{stdout_, POLLIN, 0};
    if (stdout_ < 0 || ::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return stdout_ >= 0;
    char buffer[4096];
    const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      std::sscanf(pending_.substr(0, end).c_str(), "parked %ld refused %ld", &parked_, &refused_);
      pending_.erase(0, end + 1);
    }
    return true;
  }

 private:
  pid_t pid_ = 0;
  int stdin_ = -1, stdout_ = -1;
  std::string pending_;
  long parked_ = 0, refused_ = 0;
};

// Reads the clients' reports until `holds`; false when one ended or after a
// generous bound.
bool Until(std::vector<HostileClient*> clients, const std::function<bool()>& holds) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > end) return false;
    for (auto* client : clients) {
      if (!client->Update(10ms)) return false;
    }
  }
  return true;
}

// Another client: activation and a call, as a client translating does. The
// HRESULT, or RPC_S_CALLPENDING when it took longer than a generous bound
// (parked calls hold the threads for a minute; then the next ones do).
HRESULT CreateAndCall() {
  auto other = std::async(std::launch::async, [] {
    (void)CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(test_server::kProgId, &clsid))) return E_FAIL;
    ComPtr<IDispatch> object;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(object.GetAddressOf()));
    if (FAILED(hr)) return hr;
    Variant text(u"translate me");
    DISPPARAMS params{text.get(), nullptr, 1, 0};
    Variant echoed;
    return object->Invoke(test_server::kEcho, GUID_NULL, 0, DISPATCH_METHOD, &params, echoed.get(),
                          nullptr, nullptr);
  });
  if (other.wait_for(15s) != std::future_status::ready) {
    // Left to finish on its own: the parked calls end with the attacker.
    static std::vector<std::future<HRESULT>> waiting;
    waiting.push_back(std::move(other));
    return RPC_S_CALLPENDING;
  }
  return other.get();
}

class SilentPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(std::system((kServerPath + " -RegServer").c_str()), 0);
  }
};

TEST_F(SilentPeerTest, AProcessParkingCallsFromManyConnectionsGetsItsShareAndOthersAreServed) {
  // One connection, or five whose calls together are more than the server
  // has threads.
  struct Case {
    int connections, calls;
  } cases[] = {{1, 300}, {5, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.connections) + " connections");
    HostileClient hostile(c.connections, c.calls);
    // Its process gets its share and no more: the rest are refused at once.
    const long beyond = c.connections * c.calls - bus::kMaxCallsPerPeer;
    ASSERT_TRUE(Until({&hostile},
                      [&] {
                        return hostile.parked() > bus::kMaxCallsPerPeer ||
                               (hostile.parked() == bus::kMaxCallsPerPeer &&
                                hostile.refused() >= beyond);
                      }))
        << "parked " << hostile.parked() << ", refused " << hostile.refused();
    EXPECT_EQ(hostile.parked(), bus::kMaxCallsPerPeer);
    // Another client is served meanwhile, again and again, while the
    // attacker sends every refused call again. (Its count of parked calls
    // only grows: the server's calls end by their time limit, a minute, and
    // it parks their successors.)
    for (int round = 0; round < 5; ++round) EXPECT_EQ(CreateAndCall(), S_OK) << round;
  }
}

TEST_F(SilentPeerTest, TheProcessesOfOneUserTogetherAreBoundedAndTheRestRefusedAtOnce) {
  auto first = std::make_unique<HostileClient>(1, 80);
  auto second = std::make_unique<HostileClient>(1, 80);
  ASSERT_TRUE(Until({first.get(), second.get()},
                    [&] {
                      return first->parked() + second->parked() >= bus::kMaxCallsPerUser &&
                             first->refused() > 0 && second->refused() > 0;
                    }))
      << first->parked() << " and " << second->parked() << " parked";
  // The user's room is taken: another process of the same user is refused
  // at once rather than left waiting.
  EXPECT_EQ(CreateAndCall(), RPC_E_SERVERCALL_RETRYLATER);
  // Once one of them has gone (the server notices soon after), the other
  // alone cannot take the user's room.
  first->End();
  HRESULT hr = RPC_E_SERVERCALL_RETRYLATER;
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (hr == RPC_E_SERVERCALL_RETRYLATER && std::chrono::steady_clock::now() < end) {
    hr = CreateAndCall();
    if (hr == RPC_E_SERVERCALL_RETRYLATER) std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(hr, S_OK);
  // The other keeps its share. Its count only grows: on a slow machine
  // the server's calls can reach their one-minute limit and be parked again.
  ASSERT_TRUE(second->Update(0ms));
  EXPECT_GE(second->parked(), bus::kMaxCallsPerPeer);
}

}  // namespace
}  // namespace pellam
