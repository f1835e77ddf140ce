// The channel to an object of another process: carries typed calls (call
// frames), late-bound calls and QueryInterface to the object's owner over
// the bus, and holds the references the owner counts for this process.
//
// One channel per remote object while any proxy of it lives (ComTransport
// keeps the table), so the same remote object always has the same proxy
// identity. Destroying the channel releases its references at the owner.
//
// While pipelining (PipelinedCalls), typed calls that bring back nothing but
// their HRESULT are sent without waiting for their replies, up to a limit,
// and the owner serves them in the order sent; a failure among their replies
// is returned by the next call through the channel or by FinishPipelining.
// Under a large limit they are gathered into messages of several calls
// (one bus round trip for many), which go out when full, when the oldest
// call in them is some milliseconds old, or before any other call. The first
// message holds one call and each next one up to twice as many, so that the
// owner starts on the first call at once. Other calls first wait for the
// replies still out.
//
// Threading: any thread; calls wait as the calling thread's apartment waits.
// Not guaranteed: a call to an owner that left the bus gives
// RPC_E_DISCONNECTED, not the member's result; order between pipelined calls
// made from different threads at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/bus/bus_connection.h"
#include "platform/com/com_channel.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"

namespace pellam {

class BusChannel final : public ComChannel {
 public:
  // A channel holding one reference counted at `owner` for this process;
  // the owner vouched that the object answers `known_iid`.
  BusChannel(std::string owner, std::string path, const IID& known_iid);
  ~BusChannel() override;

  const std::string& owner() const { return owner_; }
  const std::string& path() const { return path_; }

  // Counts one more reference held at the owner for this process, for an
  // object that also answers `known_iid`.
  void AddRemoteRef(const IID& known_iid);

  // Starts pipelining with at most `limit` (at least 1) calls unanswered.
  void StartPipelining(std::size_t limit);
  // Waits for the replies still out and stops pipelining: S_OK, or the
  // first failure not yet returned, with its error information set on this
  // thread.
  HRESULT FinishPipelining();

  HRESULT Call(CallFrame& frame) override;
  HRESULT QueryRemote(REFIID iid) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(REFIID iid, DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* arg_error) override;

 private:
  void Remember(const IID& iid, HRESULT answer);
  // Sends a pipelined call, alone or gathered with the next ones, first
  // waiting while `max_messages_` are out.
  HRESULT SendPipelined(const bus::Bytes& payload);
  // Sends the calls gathered, if any, in one message, first waiting while
  // `max_messages_` are out; a failure already in drops them (they follow
  // it). Called with pipe_mu_ held.
  void SendGathered();
  // Takes in the replies that are in, waiting for the oldest while more
  // than `at_most` are out, and keeps the first failure. Called with
  // pipe_mu_ held.
  void Collect(std::size_t at_most);
  // The failure kept, once, with its error information set on this thread;
  // S_OK when there is none. Called with pipe_mu_ held.
  HRESULT TakeFailure();

  const std::string owner_;
  const std::string path_;
  std::atomic<std::uint32_t> remote_refs_{1};
  std::mutex mu_;
  std::vector<std::pair<IID, HRESULT>> answers_;

  std::mutex pipe_mu_;
  std::size_t pipe_limit_ = 0;              // 0: not pipelining; guarded by pipe_mu_
  std::size_t calls_per_message_ = 1;       // guarded by pipe_mu_
  std::size_t next_message_calls_ = 1;      // the next message's size; guarded by pipe_mu_
  std::size_t max_messages_ = 1;            // unanswered at once; guarded by pipe_mu_
  std::deque<bus::PendingCall> in_flight_;  // guarded by pipe_mu_
  // The calls gathered for the next message: their count, then each one's
  // size and request; guarded by pipe_mu_.
  bus::Bytes gathered_;
  std::uint32_t gathered_calls_ = 0;                      // guarded by pipe_mu_
  std::chrono::steady_clock::time_point first_gathered_;  // guarded by pipe_mu_
  HRESULT failure_ = S_OK;                                // guarded by pipe_mu_
  ComPtr<IErrorInfo> failure_info_;                       // guarded by pipe_mu_
};

}  // namespace pellam
