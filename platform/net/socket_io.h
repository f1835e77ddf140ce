// Socket calls with time limits: connecting to a host by name or address,
// receiving what is there and sending everything, each bounded by a deadline
// on the steady clock. Sends never raise SIGPIPE (a peer that went away is a
// NetException with EPIPE). Works on blocking and non-blocking sockets alike:
// every call waits with poll() first.
//
// Threading: any thread; one reader and one writer per socket at a time.
// Not guaranteed: a deadline is checked between system calls, so a call may
// return a few milliseconds after it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"

namespace pellam {

using SteadyTime = std::chrono::steady_clock::time_point;

// The deadline `limit` from now; no deadline for a limit of zero or less.
SteadyTime DeadlineAfter(std::chrono::milliseconds limit);
inline constexpr SteadyTime kNoDeadline = SteadyTime::max();

// A connected TCP socket (non-blocking, close-on-exec) to `host` (a name or a
// numeric IPv4/IPv6 address) and `port`, trying each address in turn.
// Raises ResolveException when the name has no address, TimeoutException
// when `deadline` passes first, NetException when every address refused, or
// (ECANCELED) soon after `*cancelled` became true.
UniqueFd ConnectTcp(const std::string& host, std::uint16_t port, SteadyTime deadline,
                    const std::atomic<bool>* cancelled = nullptr);

// Receives up to buffer.size() bytes; 0 at the end of the stream. Raises
// TimeoutException when nothing arrived by `deadline`, NetException on an
// error (a reset connection, a socket shut down by another thread).
std::size_t ReceiveSome(int fd, std::span<char> buffer, SteadyTime deadline);

// Sends all of `data`. Raises TimeoutException when the peer did not take it
// all by `deadline`, NetException on an error.
void SendAll(int fd, std::string_view data, SteadyTime deadline);

}  // namespace pellam
