// A connection to the D-Bus session bus for the object transport.
//
// Every exported object path serves the one interface kInterface, whose
// methods all take and return opaque payload bytes (the transport's own call
// encoding). Calls go out asynchronously; their completion is reported through
// a callback so that the caller decides how to wait (a single-threaded
// apartment runs its queue meanwhile). Payloads above kInlineLimit travel in a
// sealed memory file descriptor instead of the message, which the bus daemon
// copies slowly and caps at 64 MiB per array.
//
// Threading: every member may be called from any thread. One bus thread owns
// the sd-bus connection and runs its loop; other threads touch the connection
// only under its lock. A thread blocked in PendingCall::Wait (or Take) reads
// the connection itself while no other waiter does, so that its reply needs
// no hand-over from the bus thread; what it reads meanwhile is handled as the
// bus thread would. Handlers passed to Export and OnPeerGone, and completion
// callbacks, run on the bus thread or on such a waiting thread, one at a
// time in the order their messages came, outside that lock: they must hand
// the work on and return at once, and take no lock a waiting caller may hold.
//
// Not guaranteed: order between calls sent from different threads; delivery
// once the connection is closed (pending calls then fail).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellam::bus {

using Bytes = std::vector<std::uint8_t>;

// The D-Bus interface every exported object serves.
inline constexpr char kInterface[] = "org.pellam.Com";
// Error name of a reply that carries a transport failure description.
inline constexpr char kErrorFailed[] = "org.pellam.Com.Error.Failed";
// Error name of an outgoing call that was not answered in time.
inline constexpr char kErrorTimeout[] = "org.pellam.Com.Error.Timeout";
inline constexpr std::size_t kInlineLimit = std::size_t{1} << 20;
// Error names of calls refused before they run: the caller has too many
// calls running here, or sent more payload than the member or its budget
// allows.
inline constexpr char kErrorBusy[] = "org.pellam.Com.Error.Busy";
inline constexpr char kErrorTooLarge[] = "org.pellam.Com.Error.TooLarge";
// Calls one peer process may have running in this process at once, over all
// its connections (the bus tells the process and the user behind each); the
// processes of one user together; and all callers together. The
// multithreaded apartment keeps threads beyond the last bound, so that calls
// parked by callers (waiting for callbacks that never come) never take them
// all.
inline constexpr int kMaxCallsPerPeer = 64;
inline constexpr int kMaxCallsPerUser = 128;
inline constexpr int kMaxCallsRunning = 192;
// Payload bytes of one peer process's running calls, together.
inline constexpr std::size_t kMaxPayloadBytesPerPeer = std::size_t{512} << 20;
// The payload of one call to a member that takes large data, and to any other.
inline constexpr std::size_t kMaxLargePayload = std::size_t{256} << 20;
inline constexpr std::size_t kMaxSmallPayload = std::size_t{64} << 10;

// An exported member and what one call to it may carry. Calls to a counted
// member count against the call bounds above while they run.
struct ExportedMember {
  ExportedMember(const char* name) : name(name) {}  // NOLINT: a plain name is a small member
  ExportedMember(std::string name, std::size_t max_payload, bool counted)
      : name(std::move(name)), max_payload(max_payload), counted(counted) {}
  std::string name;
  std::size_t max_payload = kMaxSmallPayload;
  bool counted = true;
};

// A bus failure (no bus, lost connection, name refused by the daemon).
class BusError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The outcome of an outgoing call: an error (name and message) or a payload.
struct Reply {
  std::string error_name;
  std::string error_message;
  Bytes payload;
  bool ok() const { return error_name.empty(); }
};

// One outgoing call; filled in by the bus thread.
class PendingCall {
 public:
  bool Done() const;
  // Blocks the calling thread until the reply is in, reading the connection
  // meanwhile when no other waiting thread does.
  void Wait();
  // The reply; waits for it first.
  Reply Take();

 private:
  friend class BusConnection;
  struct State;
  explicit PendingCall(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// One incoming call. Replies exactly once: a call dropped without a reply is
// answered with kErrorFailed so that the caller never waits forever.
class IncomingCall {
 public:
  IncomingCall(IncomingCall&&) noexcept;
  IncomingCall& operator=(IncomingCall&&) noexcept;
  ~IncomingCall();

  const std::string& sender() const;
  // The process behind the sender's connection, as a key that no other
  // running process shares ("the connection itself" when the bus does not
  // tell).
  const std::string& process() const;
  const std::string& path() const;
  const std::string& member() const;
  // The call's payload; read from its memory file on first use.
  const Bytes& payload();

  void Reply(const Bytes& payload);
  void ReplyError(const std::string& name, const std::string& message);

  struct State;

 private:
  friend class BusConnection;
  explicit IncomingCall(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// An exported object path; unexported when destroyed.
class BusExport {
 public:
  ~BusExport();
  BusExport(const BusExport&) = delete;
  BusExport& operator=(const BusExport&) = delete;

  struct State;

 private:
  friend class BusConnection;
  explicit BusExport(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

class BusConnection : public std::enable_shared_from_this<BusConnection> {
 public:
  using CallHandler = std::function<void(IncomingCall)>;
  using PeerHandler = std::function<void(const std::string& unique_name)>;

  // Connects to the session bus and starts the bus thread. Throws BusError.
  static std::shared_ptr<BusConnection> OpenSession();
  ~BusConnection();
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;

  const std::string& UniqueName() const;

  // Takes a well-known name; false when another connection owns it.
  bool RequestName(const std::string& name);
  void ReleaseName(const std::string& name);
  // The unique name owning a well-known name, or "" when nobody does. Never
  // starts a service.
  std::string NameOwner(const std::string& name);
  // The process of the connection owning `name` (a well-known or unique
  // name), or 0 when nobody owns it. Never starts a service.
  pid_t NameOwnerProcess(const std::string& name);

  // Serves `members` of kInterface at `path`, handing each call to `handler`.
  // A call beyond the caller's limits (its process's, its user's, or those of
  // all callers together) is answered kErrorBusy or kErrorTooLarge without
  // reaching `handler`.
  std::unique_ptr<BusExport> Export(const std::string& path,
                                    const std::vector<ExportedMember>& members,
                                    CallHandler handler);

  // Sends a call; `on_done` runs once the reply is in (see Threading).
  // With auto_start false, a destination that is not running is not started.
  // A call not answered within `timeout` (zero: no limit) fails with
  // kErrorTimeout.
  PendingCall CallAsync(const std::string& destination, const std::string& path,
                        const std::string& member, const Bytes& payload,
                        std::function<void()> on_done, bool auto_start = true,
                        std::chrono::milliseconds timeout = {});

  // Registers a handler told about every connection that leaves the bus.
  void OnPeerGone(PeerHandler handler);
  // Registers a function told, on the bus thread, that this connection was
  // lost (the bus went away or closed it); handlers run in the order
  // registered. One registered after the loss runs at once, on the calling
  // thread.
  void OnLost(std::function<void()> handler);

  struct Impl;

 private:
  explicit BusConnection(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace pellam::bus
