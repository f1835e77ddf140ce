#include "platform/net/peer_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/unique_fd.h"

namespace pellam {
namespace {

struct Endpoints {
  sockaddr_in local{};  // this connection's own address
  sockaddr_in peer{};   // the client's address
};

std::optional<Endpoints> EndpointsOf(int fd) {
  Endpoints e;
  socklen_t length = sizeof e.local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&e.local), &length) != 0 ||
      e.local.sin_family != AF_INET) {
    return std::nullopt;
  }
  length = sizeof e.peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&e.peer), &length) != 0 ||
      e.peer.sin_family != AF_INET) {
    return std::nullopt;
  }
  return e;
}

// One exact lookup of the client's socket in the given family (AF_INET6
// stands for an IPv4-mapped client socket).
std::optional<uid_t> AskNetlink(const Endpoints& e, std::uint8_t family) {
  // One socket per thread: a proxy asks once per connection. Made again
  // after a failure (no descriptor was left), which must not last.
  thread_local UniqueFd nl;
  if (!nl) nl.reset(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!nl) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  thread_local std::uint32_t sequence = 0;
  message.header.nlmsg_seq = ++sequence;
  message.request.sdiag_family = family;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  inet_diag_sockid& id = message.request.id;
  id.idiag_sport = e.peer.sin_port;
  id.idiag_dport = e.local.sin_port;
  if (family == AF_INET) {
    id.idiag_src[0] = e.peer.sin_addr.s_addr;
    id.idiag_dst[0] = e.local.sin_addr.s_addr;
  } else {
    id.idiag_src[2] = id.idiag_dst[2] = htonl(0xFFFF);
    id.idiag_src[3] = e.peer.sin_addr.s_addr;
    id.idiag_dst[3] = e.local.sin_addr.s_addr;
  }
  id.idiag_cookie[0] = id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(nl.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) != static_cast<ssize_t>(sizeof message)) {
    return std::nullopt;
  }
  alignas(nlmsghdr) char buffer[8192];
  // A reply to an earlier question that was left unread is skipped.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t n = ::recv(nl.get(), buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    const auto* h = reinterpret_cast<const nlmsghdr*>(buffer);
    if (!NLMSG_OK(h, static_cast<unsigned>(n)) || h->nlmsg_seq != message.header.nlmsg_seq) {
      continue;
    }
    if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY) return std::nullopt;  // NLMSG_ERROR: not found
    if (h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return std::nullopt;
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
    return static_cast<uid_t>(found->idiag_uid);
  }
  return std::nullopt;
}

// Looks the client's socket up in one table of /proc/net; `words` is 1 for
// tcp (one 32-bit word per address) and 4 for tcp6.
std::optional<uid_t> AskTable(const Endpoints& e, const char* path, int words) {
  std::ifstream table(path);
  if (!table) return std::nullopt;
  // The kernel prints each 32-bit word of an address as the number that
  // its bytes make in memory, and ports as plain numbers.
  auto address = [&](in_addr_t ipv4) {
    char text[40];
    if (words == 1) {
      std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(ipv4));
    } else {
      const std::uint32_t mapped = htonl(0xFFFF);
      std::snprintf(text, sizeof text, "%08X%08X%08X%08X", 0u, 0u, static_cast<unsigned>(mapped),
                    static_cast<unsigned>(ipv4));
    }
    return std::string(text);
  };
  char want_local[64], want_remote[64];
  std::snprintf(want_local, sizeof want_local, "%s:%04X", address(e.peer.sin_addr.s_addr).c_str(),
                ntohs(e.peer.sin_port));
  std::snprintf(want_remote, sizeof want_remote, "%s:%04X",
                address(e.local.sin_addr.s_addr).c_str(), ntohs(e.local.sin_port));
  std::string line;
  std::getline(table, line);  // the column titles
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    unsigned long uid = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) {
      continue;
    }
    if (local == want_local && remote == want_remote) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

}  // namespace

std::optional<uid_t> PeerOwnerUidByNetlink(int fd) {
  const auto e = EndpointsOf(fd);
  if (!e) return std::nullopt;
  if (auto uid = AskNetlink(*e, AF_INET)) return uid;
  return AskNetlink(*e, AF_INET6);
}

std::optional<uid_t> PeerOwnerUidByProcfs(int fd) {
  const auto e = EndpointsOf(fd);
  if (!e) return std::nullopt;
  if (auto uid = AskTable(*e, "/proc/net/tcp", 1)) return uid;
  return AskTable(*e, "/proc/net/tcp6", 4);
}

std::optional<uid_t> PeerOwnerUid(int fd) {
  if (auto uid = PeerOwnerUidByNetlink(fd)) return uid;
  return PeerOwnerUidByProcfs(fd);
}

}  // namespace pellam
