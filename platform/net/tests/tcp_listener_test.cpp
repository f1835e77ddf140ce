/*
 * Checks how a listener picks its port, accepts loopback clients and is shut down from another
 * thread. Port 0 lets the kernel choose a free port, which port() then reports.
 */
#include "platform/net/tcp_listener.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/net/net_exception.h"
#include "platform/net/socket_io.h"

namespace pellam {
namespace {

TEST(TcpListenerTest, SkipsPortsInUseAndFailsWhenNoneIsLeft) {
  TcpListener first(0, 1);
  ASSERT_NE(first.port(), 0);
  // The next listener from the same port moves up, as far as it may.
  try {
    TcpListener second(first.port(), 50);
    EXPECT_GT(second.port(), first.port());
  } catch (const NetException&) {
    GTEST_SKIP() << "every port above " << first.port() << " is taken";
  }
  try {
    // With a range of one port there is nowhere to move up to, so the bind error itself must come
    // out.
    TcpListener third(first.port(), 1);
    FAIL() << "bound a port in use";
  } catch (const NetException& e) {
    EXPECT_EQ(e.error_number(), EADDRINUSE);
  }
}

TEST(TcpListenerTest, AcceptsConnectionsOnLoopback) {
  TcpListener listener(0, 1);
  UniqueFd client =
      ConnectTcp("127.0.0.1", listener.port(), DeadlineAfter(std::chrono::seconds(30)));
  UniqueFd accepted = listener.Accept();
  ASSERT_TRUE(accepted);
  SendAll(client.get(), "ping", kNoDeadline);
  char buffer[8];
  EXPECT_EQ(ReceiveSome(accepted.get(), buffer, kNoDeadline), 4u);
}

TEST(TcpListenerTest, ShutdownWakesABlockedAccept) {
  TcpListener listener(0, 1);
  // Starts as true so that only an empty result from Accept can make the test pass. Shutdown may
  // run before or during that Accept, and both must end it.
  bool got_connection = true;
  std::thread acceptor([&] { got_connection = static_cast<bool>(listener.Accept()); });
  listener.Shutdown();
  acceptor.join();
  EXPECT_FALSE(got_connection);
  EXPECT_FALSE(listener.Accept());  // and stays shut
}

}  // namespace
}  // namespace pellam
