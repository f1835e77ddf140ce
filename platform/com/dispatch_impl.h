// IDispatch for dual interfaces, driven by their descriptors.
//
//   class Engine final : public pellam::ComObject<Engine, pellam::DispatchImpl<IEngine>, ...>
//
// GetIDsOfNames finds members (and, after the first name, parameters by
// position) ignoring case. Invoke takes arguments right to left, converts
// each to its parameter's type (VariantChangeType), writes [out] arguments
// through their VT_BYREF variants and the [retval] to the result, and
// reports DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTFOUND
// (a property put without its named value) and DISP_E_TYPEMISMATCH or
// DISP_E_OVERFLOW with the argument's index in *arg_error. When the member
// fails, Invoke returns DISP_E_EXCEPTION with EXCEPINFO (scode, and the
// thread's error information when the object supports it for the interface)
// if the caller passed one, else the member's HRESULT. No type information.
// Thread-safe as the object's members are.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/interface_descriptor.h"

namespace pellam {

HRESULT DescriptorGetIDsOfNames(const InterfaceDescriptor& descriptor, REFIID iid, LPOLESTR* names,
                                UINT count, DISPID* ids);
// `object` is the interface pointer the descriptor describes, as IUnknown*.
HRESULT DescriptorInvoke(IUnknown* object, const InterfaceDescriptor& descriptor, DISPID id,
                         REFIID iid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* arg_error);

template <typename I>
class DispatchImpl : public I {
 public:
  using Interface = I;

  HRESULT GetTypeInfoCount(UINT* count) override { return NoTypeInfoCount(count); }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override { return NoTypeInfo(info); }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return DescriptorGetIDsOfNames(DescriptorOf<I>(), iid, names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* arg_error) override {
    return DescriptorInvoke(static_cast<I*>(this), DescriptorOf<I>(), id, iid, flags, params,
                            result, exception, arg_error);
  }
};

}  // namespace pellam
