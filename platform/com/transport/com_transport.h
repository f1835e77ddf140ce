// The process's end of the object transport: exports local objects on the
// session bus (one object path per object identity, references counted per
// peer), keeps one channel per remote object, and serves the calls that
// arrive: typed calls through the interface descriptors' stubs, late-bound
// ones through the object's IDispatch.
//
// An exported object's calls run in the apartment that first exported it: on
// the elastic pool for the multithreaded apartment, on the owning thread for a
// single-threaded one. An outgoing call waits the way the calling thread's
// apartment waits, so a single-threaded apartment serves callbacks meanwhile.
// A peer that leaves the bus loses its references; calls to a peer that is
// gone fail with RPC_E_DISCONNECTED. Object paths are random, and a call from
// a peer that holds no reference to the object is refused (E_ACCESSDENIED).
//
// Threading: any thread. Not guaranteed: references marshalled into a call
// that never reaches its peer stay counted until that peer leaves the bus.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/com/bus/bus_connection.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/apartment_context.h"
#include "platform/com/transport/variant_codec.h"

namespace pellam {

class BusChannel;

// How long a local server waits for a client to answer a call it makes
// (a callback into a sink, a source or a progress object).
inline constexpr std::chrono::milliseconds kCallbackTimeout = std::chrono::seconds(60);

// Pipelined calls one process keeps unanswered per peer: half of what the
// peer lets run, the rest left to the calls that wait for their replies.
inline constexpr int kMaxPipelinedPerPeer = bus::kMaxCallsPerPeer / 2;

// Member names of the bus interface every exported object serves.
namespace member {
inline constexpr char kQueryInterface[] = "QueryInterface";
inline constexpr char kAddRef[] = "AddRef";
inline constexpr char kRelease[] = "Release";
inline constexpr char kGetIDsOfNames[] = "GetIDsOfNames";
inline constexpr char kInvoke[] = "Invoke";
inline constexpr char kCall[] = "Call";
// A typed call that the object serves after the earlier ones of the same
// caller to the same member, in the order they were sent, one at a time: a
// caller that does not wait for each reply (PipelinedCalls) keeps its order.
inline constexpr char kCallInOrder[] = "CallInOrder";
// Several such calls in one message (count, then each one's size and
// request), served in turn until one fails; the reply is that one's, or the
// last one's.
inline constexpr char kCallsInOrder[] = "CallsInOrder";
}  // namespace member

class ComTransport {
 public:
  // Connects on first use; throws bus::BusError when there is no session bus.
  static ComTransport& Get();

  const std::string& UniqueName() const { return bus_->UniqueName(); }
  bus::BusConnection& bus() { return *bus_; }

  // Sends a call and waits for its reply as the calling thread's apartment
  // waits. With auto_start false, a bus name without owner is not activated.
  bus::Reply Call(const std::string& destination, const std::string& path,
                  const std::string& member, const bus::Bytes& payload, bool auto_start = true);
  // Call in two steps: sends a call (with the call timeout) and, later,
  // waits for its reply as the calling thread's apartment waits. Await is
  // called on the thread that sent the call.
  bus::PendingCall Send(const std::string& destination, const std::string& path,
                        const std::string& member, const bus::Bytes& payload,
                        bool auto_start = true);
  bus::Reply Await(bus::PendingCall& call);
  // Send for a call nobody waits for at once (PipelinedCalls): the
  // process keeps at most kMaxPipelinedPerPeer of them unanswered per
  // destination, across all its proxies and threads, so that they never
  // crowd the peer's call limit; a send beyond that blocks the calling
  // thread (without serving calls) until a reply is in.
  bus::PendingCall SendPipelined(const std::string& destination, const std::string& path,
                                 const std::string& member, const bus::Bytes& payload);

  // Outgoing calls not answered within `timeout` fail with RPC_E_TIMEOUT;
  // zero (the default) waits for ever. A local server sets
  // kCallbackTimeout, so that a client that does not answer its callbacks
  // cannot hold the server's threads.
  void SetCallTimeout(std::chrono::milliseconds timeout);

  // Sends a call whose reply nobody waits for.
  void Post(const std::string& destination, const std::string& path, const std::string& member,
            const bus::Bytes& payload);

  // Writes a reference to `object` as `iid` for `peer`, counting one reference
  // for that peer (for a proxy: at its owner). Null writes a null reference.
  void MarshalInterface(WireWriter& out, IUnknown* object, REFIID iid, const std::string& peer);
  // Reads a reference: the local object itself when it is ours, else a
  // proxy of its channel. Returns an owned pointer of type `iid`, or null.
  void* UnmarshalInterface(WireReader& in, REFIID iid);

  // Serves a fixed path (class objects, running objects) with `handler`, which
  // runs on the bus thread and must hand the call on at once.
  std::unique_ptr<bus::BusExport> ExportService(const std::string& path,
                                                const std::vector<bus::ExportedMember>& members,
                                                bus::BusConnection::CallHandler handler);

  // An event set once the process owning the proxy `object` has left the
  // bus (at once when it is gone already); null for a local object.
  std::shared_ptr<Event> WatchOwner(IUnknown* object);

  // Blocks until no incoming call is being served.
  void WaitForRunningCalls();
  // The same for at most `timeout`; true when no call is being served.
  bool WaitForRunningCalls(std::chrono::milliseconds timeout);

  // Set once this process has lost its bus connection.
  const Event& LostEvent() const { return lost_; }

  // Called by a channel whose last proxy is gone: releases its references.
  void ForgetChannel(const BusChannel& channel, std::uint32_t remote_refs);

  // Sets the one function told, in the object's apartment and before the
  // transport lets go of it, that an exported object lost the last reference
  // other processes held (they released it or left the bus).
  void OnDisconnected(std::function<void(IUnknown* identity)> listener);

 private:
  struct Export;
  ComTransport();

  void OnObjectCall(bus::IncomingCall call);
  void Serve(const std::shared_ptr<Export>& entry, bus::IncomingCall& call);
  // Serves the in-order calls `peer` queued for `entry` until none is left.
  void ServeInOrder(const std::shared_ptr<Export>& entry, const std::string& peer);
  void ReleaseFor(const std::shared_ptr<Export>& entry, const std::string& peer,
                  std::uint32_t count);
  void OnPeerGone(const std::string& peer);
  void Drop(std::shared_ptr<Export> entry);

  std::shared_ptr<bus::BusConnection> bus_;
  std::mutex mu_;
  std::condition_variable calls_done_;
  int running_calls_ = 0;                                    // guarded by mu_
  std::map<std::string, std::shared_ptr<Export>> exports_;   // by path
  std::map<IUnknown*, std::shared_ptr<Export>> identities_;  // by identity
  std::map<std::pair<std::string, std::string>, std::weak_ptr<BusChannel>> channels_;
  std::function<void(IUnknown*)> disconnected_;                     // guarded by mu_
  std::multimap<std::string, std::weak_ptr<Event>> owner_watches_;  // guarded by mu_
  std::map<std::string, int> pipelined_;  // unanswered, by destination; guarded by mu_
  std::condition_variable pipelined_room_;
  std::atomic<std::chrono::milliseconds> call_timeout_{};
  Event lost_{Event::Kind::kManual};
};

// The marshaler a call's codec uses: references travel to or from `peer`.
class PeerMarshaler final : public InterfaceMarshaler {
 public:
  explicit PeerMarshaler(std::string peer) : peer_(std::move(peer)) {}
  void MarshalInterface(WireWriter& out, IUnknown* object, REFIID iid) override {
    ComTransport::Get().MarshalInterface(out, object, iid, peer_);
  }
  void* UnmarshalInterface(WireReader& in, REFIID iid) override {
    return ComTransport::Get().UnmarshalInterface(in, iid);
  }

 private:
  std::string peer_;
};

// Waits for `done` as the calling thread's apartment waits, for a callback
// from the process owning `from` (a proxy; for a local object, `done` alone
// is waited for). S_OK once `done` is signalled; RPC_E_DISCONNECTED when that
// process leaves the bus, or this process loses its own connection, first;
// RPC_S_CALLPENDING when the timeout passed.
HRESULT WaitForCallbackFrom(IUnknown* from, HANDLE done, DWORD timeout_ms);
// The same for a callback that depends on several processes (a chain of
// servers): RPC_E_DISCONNECTED when the owner of any proxy of `from` leaves
// the bus first. Local objects and null entries are not watched.
HRESULT WaitForCallbackFrom(std::span<IUnknown* const> from, HANDLE done, DWORD timeout_ms);

// The watches of WaitForCallbackFrom made once, for a caller that waits for
// callbacks of the same processes many times: each watch asks the bus who
// owns a name, a round trip to the bus daemon, when it is made; Wait asks
// nobody. Threading: Wait from any thread.
class CallbackWatch {
 public:
  explicit CallbackWatch(std::span<IUnknown* const> from);
  explicit CallbackWatch(IUnknown* from) : CallbackWatch(std::span<IUnknown* const>(&from, 1)) {}
  // As WaitForCallbackFrom, for the processes watched since construction.
  HRESULT Wait(HANDLE done, DWORD timeout_ms) const;

 private:
  std::vector<std::shared_ptr<Event>> watches_;
};

// The process whose call the calling thread is serving, as a key no other
// running process shares (bus::IncomingCall::process); empty when the thread
// serves no call of another process.
const std::string& CallingProcess();

// The HRESULT a caller sees for a failed bus reply.
HRESULT HresultFromBusError(const bus::Reply& reply);

// Error information travels after a failing HRESULT: the server writes this
// thread's error object, the caller sets it as its own.
void WriteErrorInfo(WireWriter& out);
void ReadErrorInfo(WireReader& in);

}  // namespace pellam
