// ComChannel: the way from proxies to an object that lives elsewhere (another
// process, or another apartment of this one), and the proxies themselves.
//
// A channel stands for one object. Proxies, one per interface while it
// lives, turn calls into call frames and hand them to the channel; the
// channel gets them carried out and returns the member's HRESULT. The
// object's identity (IUnknown) is a proxy too, so QueryInterface for
// IUnknown through any proxy of one channel gives the same pointer. A
// channel lives as long as a proxy uses it; its destructor is where a
// transport releases the remote reference. Channels are called from any
// thread; implementations must be thread-safe.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/com/call_frame.h"
#include "platform/com/dispatch.h"
#include "platform/com/interface_descriptor.h"
#include "platform/com/unknown.h"

namespace pellam {

class ProxyCore;

class ComChannel : public std::enable_shared_from_this<ComChannel> {
 public:
  ComChannel() = default;
  ComChannel(const ComChannel&) = delete;
  ComChannel& operator=(const ComChannel&) = delete;
  virtual ~ComChannel() = default;

  // Carries out the frame's member. On success the out slots hold the
  // results; on failure the proxy ignores them.
  virtual HRESULT Call(CallFrame& frame) = 0;
  // S_OK when the object answers `iid`, E_NOINTERFACE when it does not.
  virtual HRESULT QueryRemote(REFIID iid) = 0;
  // IDispatch on the object's face `iid` (an interface extending IDispatch).
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(REFIID iid, DISPID id, LCID lcid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* arg_error) = 0;

  // The proxy for `iid` (a new reference in `*out`): the living one when
  // there is one, else a new one made from the registered descriptor.
  // E_NOINTERFACE when the object does not answer `iid` or no descriptor
  // for it is registered.
  HRESULT QueryInterface(REFIID iid, void** out);

  // The channel behind `object` when it is a proxy, else null.
  static std::shared_ptr<ComChannel> Of(IUnknown* object);

 private:
  friend class ProxyCore;
  struct Entry {
    ProxyCore* proxy;
    void* face;
  };
  // Called by a proxy whose count fell to zero, before it is deleted.
  void Forget(REFIID iid, ProxyCore* proxy);

  std::mutex mutex_;
  std::unordered_map<IID, Entry> proxies_;
};

// What every proxy shares: its count and its channel.
class ProxyCore {
 public:
  ProxyCore(const ProxyCore&) = delete;
  ProxyCore& operator=(const ProxyCore&) = delete;

  // The proxy's interface pointer (an I* as void*).
  virtual void* Face() = 0;
  // Adds a reference unless the count already fell to zero.
  bool TryAddRef();

 protected:
  ProxyCore(std::shared_ptr<ComChannel> channel, REFIID iid)
      : channel_(std::move(channel)), iid_(iid) {}
  virtual ~ProxyCore() = default;

  ULONG AddRefCore() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG ReleaseCore();
  ComChannel& channel() { return *channel_; }
  // Proxies pack arguments, call and unpack. Exceptions become HRESULTs.
  HRESULT Send(CallFrame& frame);

 private:
  friend class ComChannel;

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<ComChannel> channel_;
  IID iid_;
};

// The base of a generated proxy for interface I.
template <typename Derived, typename I>
class ProxyBase : public I, public ProxyCore {
 public:
  explicit ProxyBase(std::shared_ptr<ComChannel> channel)
      : ProxyCore(std::move(channel), I::kIid) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && FindOnChain(static_cast<I*>(this), iid, out)) {
      AddRef();
      return S_OK;
    }
    return channel().QueryInterface(iid, out);
  }
  ULONG AddRef() override { return AddRefCore(); }
  ULONG Release() override { return ReleaseCore(); }
  void* Face() override { return static_cast<I*>(this); }

 protected:
  const InterfaceDescriptor& descriptor() const { return DescriptorOf<I>(); }
};

// A proxy base for interfaces extending IDispatch: late-bound calls go to
// the channel on this interface's face.
template <typename Derived, typename I>
class DispatchProxyBase : public ProxyBase<Derived, I> {
 public:
  using ProxyBase<Derived, I>::ProxyBase;

  HRESULT GetTypeInfoCount(UINT* count) override { return NoTypeInfoCount(count); }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override { return NoTypeInfo(info); }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    if (iid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return this->channel().GetIDsOfNames(I::kIid, names, count, lcid, ids);
  }
  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* arg_error) override {
    if (iid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return this->channel().Invoke(I::kIid, id, lcid, flags, params, result, exception, arg_error);
  }
};

// Makes a proxy of type P over `channel` (the factory generated code names).
template <typename P>
ProxyCore* MakeProxy(std::shared_ptr<ComChannel> channel) {
  return new P(std::move(channel));
}

}  // namespace pellam
