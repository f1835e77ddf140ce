/*
 * Exercises connecting, sending and receiving on real loopback sockets, mostly where they fail. A
 * TcpListener plays the peer, and the tests tell apart refusal, failed name lookup, time-out and
 * end of stream.
 */
#include "platform/net/socket_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <vector>

#include "platform/net/net_exception.h"
#include "platform/net/tcp_listener.h"

namespace pellam {
namespace {

using std::chrono::milliseconds;

TEST(SocketIoTest, ConnectFailuresAreTold) {
  std::uint16_t closed_port;
  {
    TcpListener gone(0, 1);
    closed_port = gone.port();
  }
  // The time-out handler stands first so that a time-out cannot pass for a refusal.
  try {
    ConnectTcp("127.0.0.1", closed_port, DeadlineAfter(std::chrono::seconds(30)));
    FAIL() << "connected to a closed port";
  } catch (const TimeoutException&) {
    FAIL() << "a refusal is no time-out";
  } catch (const NetException& e) {
    EXPECT_EQ(e.error_number(), ECONNREFUSED);
  }
  EXPECT_THROW(ConnectTcp("no-such-host.invalid", 80, DeadlineAfter(std::chrono::seconds(30))),
               ResolveException);
}

TEST(SocketIoTest, ConnectToAPeerThatNeverAnswersTimesOut) {
  // A listener that never accepts and has a full queue drops further
  // handshakes, so one of these connections cannot complete.
  TcpListener full(0, 1, 0);
  // Keeping the connections open keeps the queue full; closing them could let a later handshake
  // through.
  std::vector<UniqueFd> held;
  bool timed_out = false;
  for (int i = 0; i < 8 && !timed_out; ++i) {
    try {
      held.push_back(ConnectTcp("127.0.0.1", full.port(), DeadlineAfter(milliseconds(300))));
    } catch (const TimeoutException&) {
      timed_out = true;
    }
  }
  EXPECT_TRUE(timed_out);
}

TEST(SocketIoTest, ReceiveFromASilentPeerTimesOutAndEndOfStreamIsZero) {
  TcpListener listener(0, 1);
  UniqueFd client = ConnectTcp("127.0.0.1", listener.port(), kNoDeadline);
  UniqueFd server = listener.Accept();
  char buffer[16];
  // The peer is open but sends nothing, so only the deadline ends this call. After server.reset()
  // the same call returns 0 instead.
  EXPECT_THROW(ReceiveSome(client.get(), buffer, DeadlineAfter(milliseconds(100))),
               TimeoutException);
  server.reset();
  EXPECT_EQ(ReceiveSome(client.get(), buffer, kNoDeadline), 0u);
}

TEST(SocketIoTest, SendingToAClosedPeerFailsWithoutSigpipe) {
  // With the default action SIGPIPE would end this test program.
  ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);
  TcpListener listener(0, 1);
  UniqueFd client = ConnectTcp("127.0.0.1", listener.port(), kNoDeadline);
  listener.Accept().reset();
  const std::string block(64 * 1024, 'x');
  // The first sends may succeed because the kernel only buffers them. Once the peer's reset
  // arrives, a later send fails, hence the loop.
  EXPECT_THROW(
      {
        for (int i = 0; i < 1000; ++i) SendAll(client.get(), block, kNoDeadline);
      },
      NetException);
}

TEST(SocketIoTest, SendToAPeerThatDoesNotReadTimesOut) {
  TcpListener listener(0, 1);
  UniqueFd client = ConnectTcp("127.0.0.1", listener.port(), kNoDeadline);
  UniqueFd server = listener.Accept();
  const std::string block(1024 * 1024, 'x');
  // Up to 1000 MiB is offered, far beyond what socket buffers usually hold. Each call gets a fresh
  // 200 ms, so the time-out means that one send stalled.
  EXPECT_THROW(
      {
        for (int i = 0; i < 1000; ++i)
          SendAll(client.get(), block, DeadlineAfter(milliseconds(200)));
      },
      TimeoutException);
}

}  // namespace
}  // namespace pellam
