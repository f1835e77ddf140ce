// The channel to an object of another process: carries typed calls (call
// frames), late-bound calls and QueryInterface to the object's owner over
// the bus, and holds the references the owner counts for this process.
//
// One channel per remote object while any proxy of it lives (ComTransport
// keeps the table), so the same remote object always has the same proxy
// identity. Destroying the channel releases its references at the owner.
//
// Threading: any thread; calls wait as the calling thread's apartment waits.
// Not guaranteed: a call to an owner that left the bus gives
// RPC_E_DISCONNECTED, not the member's result.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/com_channel.h"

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

  HRESULT Call(CallFrame& frame) override;
  HRESULT QueryRemote(REFIID iid) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(REFIID iid, DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* arg_error) override;

 private:
  void Remember(const IID& iid, HRESULT answer);

  const std::string owner_;
  const std::string path_;
  std::atomic<std::uint32_t> remote_refs_{1};
  std::mutex mu_;
  std::vector<std::pair<IID, HRESULT>> answers_;
};

}  // namespace pellam
