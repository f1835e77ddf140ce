/*
 * Turns COM calls on an object in another process into bus requests, and the replies back into
 * results. QueryInterface hands out the proxy itself or, once Supports has the owner's word for
 * IDispatch, the DispatchFacet, which shares the proxy's reference count. Requests go through
 * ComTransport to owner_ and path_; replies are read field by field in a fixed order, so a field
 * left unread would spoil those behind it.
 */
#include "platform/com/transport/remote_object.h"

#include <new>

#include "platform/com/transport/com_transport.h"

namespace pellam {
namespace {

// Stores a value that came back for a by-reference argument, freeing what the
// argument held before.
void StoreByRef(VARIANT& arg, Variant&& value) {
  const VARTYPE type = arg.vt & ~VT_BYREF;
  if (type == VT_VARIANT) {
    VariantClear(arg.pvarVal);
    value.Detach(arg.pvarVal);
    return;
  }
  // The caller's storage was made for one type, so a value of another is refused before anything
  // is written: a BSTR coming back for a VT_I4 argument makes Invoke return RPC_E_UNEXPECTED.
  if (value.vt() != type) throw WireError("by-reference value of another type");
  VARIANT old{};
  old.vt = type;
  VARIANT fresh{};
  value.Detach(&fresh);
  // A DECIMAL overlays the VARIANT from its start instead of lying at llVal, and owns nothing to
  // free, so it is copied whole.
  if (type == VT_DECIMAL) {
    *arg.pdecVal = fresh.decVal;
    return;
  }
  const std::size_t size =
      type == VT_BSTR || type == VT_UNKNOWN || type == VT_DISPATCH || (type & VT_ARRAY)
          ? sizeof(void*)
          : sizeof(fresh.llVal);
  std::memcpy(&old.llVal, arg.byref, size);
  VariantClear(&old);
  std::memcpy(arg.byref, &fresh.llVal, size);
}

}  // namespace

RemoteObject::RemoteObject(std::string owner, std::string path, const IID& known_iid)
    : owner_(std::move(owner)), path_(std::move(path)) {
  // The interface the owner vouched for counts as answered, so Supports finds it without a call.
  answers_.emplace_back(known_iid, S_OK);
}

RemoteObject* RemoteObject::From(IUnknown* object) {
  void* proxy = nullptr;
  if (!object || FAILED(object->QueryInterface(kIid, &proxy))) return nullptr;
  auto* remote = static_cast<RemoteObject*>(proxy);
  remote->Release();  // the caller keeps `object`, which keeps the proxy
  return remote;
}

// The count is raised only from a nonzero value, since at zero Release is about to delete the
// proxy. If it falls from 1 to 0 between the load and the exchange, the exchange fails, refs is
// reloaded as 0 and the loop ends with false.
bool RemoteObject::TryAddRef() {
  ULONG refs = refs_.load(std::memory_order_relaxed);
  while (refs != 0) {
    if (refs_.compare_exchange_weak(refs, refs + 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

ULONG RemoteObject::AddRef() {
  return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG RemoteObject::Release() {
  const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    // Done before the delete, while the pointer is still valid. The number is what this process
    // holds at the owner: 1 from construction plus one per AddRemoteRef, so 3 after two of those.
    ComTransport::Get().ForgetProxy(this, remote_refs_.load());
    delete this;
  }
  return left;
}

HRESULT RemoteObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == kIid) {
    *out = static_cast<IUnknown*>(this);
  } else if (iid == IID_IDispatch) {
    if (HRESULT hr = Supports(iid); FAILED(hr)) return hr;
    *out = static_cast<IDispatch*>(&dispatch_);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT RemoteObject::Supports(REFIID iid) {
  {
    // The lock is let go before the call, which may wait long. Two threads can therefore ask about
    // one interface and both append; the search takes the first entry.
    std::lock_guard lock(mu_);
    for (const auto& [known, hr] : answers_) {
      if (known == iid) return hr;
    }
  }
  WireWriter out;
  out.PutGuid(iid);
  bus::Reply reply = ComTransport::Get().Call(owner_, path_, member::kQueryInterface, out.bytes());
  // A failed call or an unreadable reply is not remembered, so the next QueryInterface asks again.
  if (!reply.ok()) return HresultFromBusError(reply);
  HRESULT hr = E_NOINTERFACE;
  try {
    WireReader in(reply.payload);
    hr = in.Get<HRESULT>();
  } catch (const WireError&) {
    return RPC_E_UNEXPECTED;
  }
  std::lock_guard lock(mu_);
  // Every answer but S_OK is kept as E_NOINTERFACE, even a refusal with E_FAIL.
  answers_.emplace_back(iid, hr == S_OK ? S_OK : E_NOINTERFACE);
  return answers_.back().second;
}

HRESULT RemoteObject::DispatchFacet::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT RemoteObject::DispatchFacet::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT RemoteObject::DispatchFacet::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid,
                                                   DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  WireWriter out;
  out.Put<std::uint32_t>(count);
  for (UINT i = 0; i < count; ++i) {
    const std::u16string_view name = names[i] ? std::u16string_view(names[i]) : u"";
    Bstr copy(name);
    WriteBstr(out, copy.Get());
  }
  out.Put<LCID>(lcid);
  bus::Reply reply =
      ComTransport::Get().Call(outer_.owner_, outer_.path_, member::kGetIDsOfNames, out.bytes());
  if (!reply.ok()) return HresultFromBusError(reply);
  try {
    WireReader in(reply.payload);
    const auto hr = in.Get<HRESULT>();
    // Checked before ids is touched, so a reply with 2 ids for 3 names writes nothing. The ids are
    // stored even when hr is a failure.
    if (in.GetCount(sizeof(DISPID)) != count) throw WireError("wrong number of ids");
    for (UINT i = 0; i < count; ++i) ids[i] = in.Get<DISPID>();
    ReadErrorInfo(in);
    return hr;
  } catch (const WireError&) {
    return RPC_E_UNEXPECTED;
  }
}

// Request: id, lcid, flags, arguments (by-reference flag, target type,
// value), named argument ids, whether a result is wanted. Reply: HRESULT,
// result, by-reference values, exception record, argument error, error info.
HRESULT RemoteObject::DispatchFacet::Invoke(DISPID id, REFIID, LCID lcid, WORD flags,
                                            DISPPARAMS* params, VARIANT* result,
                                            EXCEPINFO* exception, UINT* arg_error) {
  if (!params) return E_INVALIDARG;
  PeerMarshaler marshaler(outer_.owner_);
  WireWriter out;
  try {
    out.Put<DISPID>(id);
    out.Put<LCID>(lcid);
    out.Put<WORD>(flags);
    out.Put<std::uint32_t>(params->cArgs);
    for (UINT i = 0; i < params->cArgs; ++i) {
      const VARIANT& arg = params->rgvarg[i];
      out.Put<std::uint8_t>((arg.vt & VT_BYREF) != 0);
      out.Put<VARTYPE>(arg.vt & ~VT_BYREF);
      WriteVariant(out, arg, marshaler);
    }
    out.Put<std::uint32_t>(params->cNamedArgs);
    for (UINT i = 0; i < params->cNamedArgs; ++i) out.Put<DISPID>(params->rgdispidNamedArgs[i]);
    out.Put<std::uint8_t>(result != nullptr);
  } catch (const CodecError& e) {
    // The request has not been sent yet, so an argument that cannot be marshalled fails here
    // without Invoke reaching the object.
    return e.hr();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  bus::Reply reply =
      ComTransport::Get().Call(outer_.owner_, outer_.path_, member::kInvoke, out.bytes());
  if (!reply.ok()) return HresultFromBusError(reply);
  try {
    WireReader in(reply.payload);
    const auto hr = in.Get<HRESULT>();
    // A result in the reply is read even when the caller wants none, to reach the fields behind
    // it.
    if (in.Get<std::uint8_t>()) {
      Variant value;
      ReadVariant(in, value.get(), marshaler);
      if (result) {
        VariantClear(result);
        value.Detach(result);
      }
    }
    const std::size_t by_ref = in.GetCount(2);
    // Values come in argument order without an index, so each goes to the next by-reference
    // argument. With by-reference arguments at 1 and 3 of four, the first value goes to 1 and the
    // second to 3; a third would find arg at 4 and throw.
    for (std::size_t i = 0, arg = 0; i < by_ref; ++i, ++arg) {
      while (arg < params->cArgs && !(params->rgvarg[arg].vt & VT_BYREF)) ++arg;
      if (arg == params->cArgs) throw WireError("more by-reference values than arguments");
      Variant value;
      ReadVariant(in, value.get(), marshaler);
      StoreByRef(params->rgvarg[arg], std::move(value));
    }
    if (in.Get<std::uint8_t>()) {
      EXCEPINFO info{};
      info.wCode = in.Get<WORD>();
      info.scode = in.Get<SCODE>();
      info.bstrSource = ReadBstr(in);
      info.bstrDescription = ReadBstr(in);
      info.bstrHelpFile = ReadBstr(in);
      info.dwHelpContext = in.Get<DWORD>();
      if (exception) {
        ClearExcepInfo(exception);
        *exception = info;
      } else {
        ClearExcepInfo(&info);
      }
    }
    // Read in any case to reach the error information behind it, but handed on just for the two
    // codes that concern one argument.
    const auto bad_arg = in.Get<UINT>();
    if (arg_error && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND)) {
      *arg_error = bad_arg;
    }
    ReadErrorInfo(in);
    return hr;
  } catch (const CodecError& e) {
    return e.hr();
  } catch (const WireError&) {
    return RPC_E_UNEXPECTED;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace pellam
