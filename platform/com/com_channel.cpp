/*
 * Hands out one living proxy per interface of a remote object and carries its calls.
 * QueryInterface searches the table, asks the remote side, builds a proxy and searches again,
 * since another thread may have won. The mutex guards the table alone and is not held across
 * remote questions.
 */
#include "platform/com/com_channel.h"

#include "platform/com/interface_registry.h"

namespace pellam {

HRESULT ComChannel::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Needs `mutex_` held. A proxy whose count reached zero stays listed until Forget gets the lock,
  // so it cannot be deleted during this look; TryAddRef refuses it.
  auto living = [&]() -> void* {
    auto it = proxies_.find(iid);
    return it != proxies_.end() && it->second.proxy->TryAddRef() ? it->second.face : nullptr;
  };
  {
    std::lock_guard lock(mutex_);
    if ((*out = living())) return S_OK;
  }
  const InterfaceDescriptor* descriptor = FindInterface(iid);
  if (!descriptor || !descriptor->make_proxy) return E_NOINTERFACE;
  // The remote question and the new proxy are made without the lock: the
  // peer may call back into this process meanwhile.
  if (iid != IID_IUnknown) {
    HRESULT hr = QueryRemote(iid);
    if (FAILED(hr)) return hr;
  }
  ProxyCore* fresh = nullptr;
  try {
    fresh = descriptor->make_proxy(shared_from_this());
  } catch (...) {
    return HresultFromCurrentException();
  }
  {
    std::lock_guard lock(mutex_);
    if (!(*out = living())) {
      proxies_[iid] = Entry{fresh, fresh->Face()};
      *out = fresh->Face();
      return S_OK;
    }
  }
  fresh->ReleaseCore();  // another thread made one first
  return S_OK;
}

std::shared_ptr<ComChannel> ComChannel::Of(IUnknown* object) {
  // Every proxy derives from ProxyCore beside its interface; local objects
  // do not.
  auto* proxy = dynamic_cast<ProxyCore*>(object);
  return proxy ? proxy->channel_ : nullptr;
}

void ComChannel::Forget(REFIID iid, ProxyCore* proxy) {
  std::lock_guard lock(mutex_);
  auto it = proxies_.find(iid);
  // A fresh proxy may already have replaced the dying one under this iid, so erasing by iid alone
  // would drop the living entry.
  if (it != proxies_.end() && it->second.proxy == proxy) proxies_.erase(it);
}

bool ProxyCore::TryAddRef() {
  ULONG n = refs_.load(std::memory_order_relaxed);
  while (n != 0) {
    if (refs_.compare_exchange_weak(n, n + 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

ULONG ProxyCore::ReleaseCore() {
  ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    channel_->Forget(iid_, this);
    delete this;
  }
  return left;
}

HRESULT ProxyCore::Send(CallFrame& frame) {
  HRESULT hr = channel_->Call(frame);
  if (FAILED(hr)) return hr;
  HRESULT check = frame.CheckOutSlots();
  // Bad out slots turn success into failure; otherwise a code such as S_FALSE passes through.
  return FAILED(check) ? check : hr;
}

}  // namespace pellam
