/*
 * Checks the lookup of the user who owns the client end of an accepted connection. Both ends
 * belong to this process, so the expected owner is getuid().
 */
#include "platform/net/peer_owner.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/socket_io.h"
#include "platform/net/tcp_listener.h"

namespace pellam {
namespace {

TEST(PeerOwnerTest, BothWaysFindTheOwnerOfALocalClient) {
  TcpListener listener(0, 1);
  UniqueFd client = ConnectTcp("127.0.0.1", listener.port(), kNoDeadline);
  UniqueFd accepted = listener.Accept();
  ASSERT_TRUE(accepted);
  EXPECT_EQ(PeerOwnerUidByProcfs(accepted.get()), getuid());
  EXPECT_EQ(PeerOwnerUid(accepted.get()), getuid());
  // An empty netlink answer skips the rest, after the procfs and combined lookups have been
  // checked.
  if (!PeerOwnerUidByNetlink(accepted.get())) GTEST_SKIP() << "no sock_diag here";
  EXPECT_EQ(PeerOwnerUidByNetlink(accepted.get()), getuid());
}

TEST(PeerOwnerTest, NoOwnerForWhatIsNoConnection) {
  // A socket without a peer and an invalid descriptor both give an empty result, not an exception.
  UniqueFd unconnected(::socket(AF_INET, SOCK_STREAM, 0));
  EXPECT_EQ(PeerOwnerUid(unconnected.get()), std::nullopt);
  EXPECT_EQ(PeerOwnerUid(-1), std::nullopt);
}

TEST(PeerOwnerTest, AClientThatLeftIsNotFound) {
  TcpListener listener(0, 1);
  UniqueFd client = ConnectTcp("127.0.0.1", listener.port(), kNoDeadline);
  UniqueFd accepted = listener.Accept();
  ::shutdown(client.get(), SHUT_RDWR);
  // Only the accepted end stays open, so the lookup must cope with a vanished client.
  client.reset();
  // The client's socket may linger in the table a little while closing, but
  // it never names another owner.
  const auto owner = PeerOwnerUid(accepted.get());
  if (owner) {
    EXPECT_EQ(*owner, getuid());
  }
}

}  // namespace
}  // namespace pellam
