// LoopbackChannel: a channel to an object of this process.
//
// Calls go proxy → call frame → stub on the real object, exactly as across
// processes but without a transport, so proxies and stubs can be checked
// without a bus, and calls can be handed to the thread that owns an object
// (the runner). Interface pointers crossing the channel, in either
// direction, are wrapped in proxies of their own loopback channels, as a
// transport would; pointers nested inside arrays are passed as they are.
// Thread-safe.
#pragma once

#include <functional>
#include <memory>

#include "platform/com/com_channel.h"
#include "platform/com/com_ptr.h"

namespace pellam {

class LoopbackChannel final : public ComChannel {
 public:
  // Runs a call somewhere (e.g. on the object's apartment thread) and
  // returns its result; empty runs it on the calling thread.
  using Runner = std::function<HRESULT(const std::function<HRESULT()>&)>;

  // A proxy for interface `iid` of `object` (a new reference in `*out`).
  static HRESULT Wrap(IUnknown* object, REFIID iid, void** out, Runner runner = {});

  LoopbackChannel(ComPtr<IUnknown> object, Runner runner);

  HRESULT Call(CallFrame& frame) override;
  HRESULT QueryRemote(REFIID iid) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(REFIID iid, DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* arg_error) override;

 private:
  HRESULT Run(const std::function<HRESULT()>& call);
  // The object's interface `iid`, as IUnknown*.
  HRESULT Face(REFIID iid, ComPtr<IUnknown>* face);

  ComPtr<IUnknown> object_;
  Runner runner_;
};

}  // namespace pellam
