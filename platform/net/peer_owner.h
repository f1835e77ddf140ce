// The user that owns the other end of a TCP connection made on this
// machine: the kernel's socket table is asked for the socket whose own
// address is this connection's peer address and whose peer is this
// connection's own address (the client's socket), and that socket's owner
// is the answer. Asked through the sock_diag netlink interface, else
// through the TCP tables in /proc/net (tcp, then tcp6 for clients on
// IPv4-mapped IPv6 sockets).
//
// Threading: any thread. Not guaranteed: an answer for a client that has
// already closed its socket (it is then not found), or for a peer on
// another machine or in another network namespace (never found).
#pragma once

#include <sys/types.h>

#include <optional>

namespace pellam {

// The owner of the peer socket of the connected IPv4 socket `fd`, or nullopt
// when neither way finds it.
std::optional<uid_t> PeerOwnerUid(int fd);

// The two ways on their own (for tests and for a kernel without one).
std::optional<uid_t> PeerOwnerUidByNetlink(int fd);
std::optional<uid_t> PeerOwnerUidByProcfs(int fd);

}  // namespace pellam
