// The end of a server with a linger: a client that lets go and comes back
// within the linger keeps the server; once the count has stayed at zero for
// a whole linger the wait ends. In a program of its own: the server's end
// is process-wide.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/com/co_runtime.h"
#include "platform/com/transport/transport_runtime.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;

TEST(ServerLingerTest, AClientThatComesBackKeepsTheServerUntilItLetsGoForLong) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  constexpr auto kLinger = 100ms;
  std::promise<std::chrono::steady_clock::time_point> ended;
  auto end = ended.get_future();
  std::thread server([&] {
    TransportRuntime::Shared()->WaitForServerEnd(10min, kLinger);
    ended.set_value(std::chrono::steady_clock::now());
  });
  CoAddRefServerProcess();   // a client
  CoReleaseServerProcess();  // lets go: the linger begins
  CoAddRefServerProcess();   // and comes back
  // Ten lingers with the client holding on: the server stays.
  EXPECT_EQ(end.wait_for(10 * kLinger), std::future_status::timeout);
  const auto let_go = std::chrono::steady_clock::now();
  CoReleaseServerProcess();
  ASSERT_EQ(end.wait_for(60s), std::future_status::ready) << "the server never ended";
  EXPECT_GE(end.get() - let_go, kLinger);
  server.join();
  CoUninitialize();
}

}  // namespace
}  // namespace pellam
