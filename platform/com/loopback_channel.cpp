/*
 * Carries proxy calls to an object in the same process. A call first has its incoming interface
 * pointers replaced by proxies, then runs the stub through the runner, and on success has its
 * outgoing pointers replaced as well. The channel keeps the object's IUnknown and asks it for the
 * needed interface anew on each request, inside the runner, so that interface is obtained and
 * released where the call runs.
 */
#include "platform/com/loopback_channel.h"

namespace pellam {

namespace {

// Replaces the interface pointer a slot holds by a proxy of it.
HRESULT WrapSlot(VARIANT& slot, REFIID iid) {
  if ((slot.vt != VT_UNKNOWN && slot.vt != VT_DISPATCH) || !slot.punkVal) return S_OK;
  void* proxy = nullptr;
  HRESULT hr = LoopbackChannel::Wrap(slot.punkVal, iid, &proxy);
  if (FAILED(hr)) return hr;
  // VariantClear drops the slot's reference to the real object and resets vt, so the type is saved
  // first. The proxy's reference then belongs to the slot.
  VARTYPE vt = slot.vt;
  VariantClear(&slot);
  slot.vt = vt;
  slot.punkVal = static_cast<IUnknown*>(proxy);
  return S_OK;
}

// Wraps every interface pointer of the slots flowing in one direction.
HRESULT WrapInterfaces(CallFrame& frame, bool outgoing) {
  const MemberDescriptor& m = frame.Member();
  for (std::size_t k = 0; k < m.params.size(); ++k) {
    const ParamDescriptor& p = m.params[k];
    // An [in, out] parameter is wrapped in both passes, before the call and after it.
    if (outgoing ? !p.out() : !p.in()) continue;
    VARIANT& slot = frame.Slot(k);
    HRESULT hr = S_OK;
    switch (p.kind) {
      case ParamKind::kInterface:
        hr = WrapSlot(slot, *p.iid);
        break;
      case ParamKind::kIidIs:
        // The interface is known only at run time: it is read from the GUID in the slot that
        // iid_is indexes.
        hr = WrapSlot(slot, GuidOut(frame.Slot(p.iid_is)));
        break;
      case ParamKind::kVariant:
        hr = WrapSlot(slot, slot.vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown);
        break;
      default:
        break;
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT LoopbackChannel::Wrap(IUnknown* object, REFIID iid, void** out, Runner runner) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!object) return E_INVALIDARG;
  ComPtr<IUnknown> identity;
  HRESULT hr =
      object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf()));
  if (FAILED(hr)) return hr;
  try {
    auto channel = std::make_shared<LoopbackChannel>(std::move(identity), std::move(runner));
    return channel->QueryInterface(iid, out);
  } catch (...) {
    return HresultFromCurrentException();
  }
}

LoopbackChannel::LoopbackChannel(ComPtr<IUnknown> object, Runner runner)
    : object_(std::move(object)), runner_(std::move(runner)) {}

HRESULT LoopbackChannel::Run(const std::function<HRESULT()>& call) {
  // The callers pass lambdas that capture locals by reference, so a runner must finish the call
  // before it returns.
  return runner_ ? runner_(call) : call();
}

HRESULT LoopbackChannel::Face(REFIID iid, ComPtr<IUnknown>* face) {
  return object_->QueryInterface(iid, reinterpret_cast<void**>(face->ReleaseAndGetAddressOf()));
}

HRESULT LoopbackChannel::Call(CallFrame& frame) {
  HRESULT hr = WrapInterfaces(frame, false);
  if (FAILED(hr)) return hr;
  hr = Run([&] {
    ComPtr<IUnknown> face;
    HRESULT found = Face(frame.Interface().iid, &face);
    if (FAILED(found)) return found;
    return InvokeStub(face.Get(), frame);
  });
  if (FAILED(hr)) return hr;
  HRESULT wrapped = WrapInterfaces(frame, true);
  // A success code such as S_FALSE survives the wrapping.
  return FAILED(wrapped) ? wrapped : hr;
}

HRESULT LoopbackChannel::QueryRemote(REFIID iid) {
  return Run([&] {
    ComPtr<IUnknown> face;
    return Face(iid, &face);
  });
}

HRESULT LoopbackChannel::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                       DISPID* ids) {
  return Run([&] {
    ComPtr<IUnknown> face;
    HRESULT hr = Face(iid, &face);
    if (FAILED(hr)) return hr;
    // QueryInterface stored the pointer for `iid` and Face merely types it as IUnknown*, so the
    // cast holds as long as `iid` names an interface based on IDispatch.
    return reinterpret_cast<IDispatch*>(face.Get())
        ->GetIDsOfNames(GUID_NULL, names, count, lcid, ids);
  });
}

HRESULT LoopbackChannel::Invoke(REFIID iid, DISPID id, LCID lcid, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* exception, UINT* arg_error) {
  return Run([&] {
    ComPtr<IUnknown> face;
    HRESULT hr = Face(iid, &face);
    if (FAILED(hr)) return hr;
    return reinterpret_cast<IDispatch*>(face.Get())
        ->Invoke(id, GUID_NULL, lcid, flags, params, result, exception, arg_error);
  });
}

}  // namespace pellam
