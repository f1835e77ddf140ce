/*
 * Implements late-bound calls from interface descriptors. DescriptorGetIDsOfNames turns names into
 * the ids that DescriptorInvoke accepts. DescriptorInvoke finds the member, converts the caller's
 * arguments into the slots of a call frame, runs the stub on that frame, then moves results back
 * out. Arguments are checked before the stub runs, so a mismatch is reported without the member
 * having been called.
 */
#include "platform/com/dispatch_impl.h"

#include <cstring>

#include "platform/com/call_frame.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/safearray.h"

namespace pellam {

namespace {

bool IsPut(const MemberDescriptor& m) {
  return m.kind == InvokeKind::kPropPut || m.kind == InvokeKind::kPropPutRef;
}

// Converts an argument (byref followed) into the slot of an [in] parameter.
HRESULT ConvertIn(const ParamDescriptor& p, const VARIANT& arg, VARIANT& slot) {
  HRESULT hr;
  switch (p.kind) {
    case ParamKind::kVariant:
      hr = VariantCopyInd(&slot, &arg);
      break;
    case ParamKind::kScalar:
    case ParamKind::kBstr:
      hr = VariantChangeType(&slot, &arg, 0, p.vt);
      break;
    case ParamKind::kInterface: {
      hr = VariantChangeType(&slot, &arg, 0, p.vt);
      // A null pointer, or a parameter that wants only IUnknown or IDispatch, is finished after
      // the conversion; other interfaces need the exact pointer queried below.
      if (FAILED(hr) || !slot.punkVal || !p.iid || *p.iid == IID_IUnknown ||
          *p.iid == IID_IDispatch)
        break;
      void* typed = nullptr;
      hr = slot.punkVal->QueryInterface(*p.iid, &typed);
      // Releases the converted pointer before the slot takes over the reference QueryInterface
      // returned.
      VariantClear(&slot);
      if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
      slot.vt = p.vt;
      slot.punkVal = static_cast<IUnknown*>(typed);
      return S_OK;
    }
    case ParamKind::kSafeArray: {
      Variant value;
      hr = VariantCopyInd(value.get(), &arg);
      if (FAILED(hr)) break;
      // Arrays are not converted between element types: the type must equal the parameter's,
      // unless that is VT_SAFEARRAY, which takes any array.
      if (!(value.vt() & VT_ARRAY) || (p.vt != VT_SAFEARRAY && value.vt() != p.vt))
        return DISP_E_TYPEMISMATCH;
      value.Detach(&slot);
      return S_OK;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
  // Overflow keeps its own code; other conversion failures are reported as a type mismatch.
  if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
  return S_OK;
}

// Whether `arg` can receive the value of an [out] parameter.
bool AcceptsOut(const ParamDescriptor& p, const VARIANT& arg) {
  if (!(arg.vt & VT_BYREF) || !arg.byref) return false;
  // A byref VARIANT can hold any result, while the typed cases below need a matching type because
  // WriteOut does no conversion.
  if (arg.vt == (VT_VARIANT | VT_BYREF)) return true;
  switch (p.kind) {
    case ParamKind::kScalar:
    case ParamKind::kBstr:
    case ParamKind::kInterface:
      return arg.vt == (p.vt | VT_BYREF);
    case ParamKind::kSafeArray:
      return (arg.vt & VT_ARRAY) && (p.vt == VT_SAFEARRAY || arg.vt == (p.vt | VT_BYREF));
    default:
      return false;
  }
}

// Moves an out slot into the caller's byref argument, releasing what the
// argument held before.
void WriteOut(VARIANT& slot, VARIANT& arg) {
  if (arg.vt == (VT_VARIANT | VT_BYREF)) {
    VariantClear(arg.pvarVal);
    TakeVariantOut(slot, arg.pvarVal);
    return;
  }
  VARTYPE vt = arg.vt & ~VT_BYREF;
  if (vt & VT_ARRAY) {
    SafeArrayDestroy(*arg.pparray);
    *arg.pparray = TakeSafeArrayOut(slot);
  } else if (vt == VT_BSTR) {
    SysFreeString(*arg.pbstrVal);
    *arg.pbstrVal = TakeBstrOut(slot);
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    if (*arg.ppunkVal) (*arg.ppunkVal)->Release();
    *arg.ppunkVal = slot.punkVal;
    // The reference now belongs to the argument, so the slot must stop naming it or it could be
    // released twice.
    VariantInit(&slot);
  } else if (vt == VT_DECIMAL) {
    *arg.pdecVal = slot.decVal;
    // In a VARIANT the type tag overlays the decimal's first field, so the copy brings the tag
    // along; this removes it.
    arg.pdecVal->wReserved = 0;
  } else {
    std::memcpy(arg.byref, &slot.llVal, VarTypeSize(vt));
  }
}

void FillException(IUnknown* object, REFIID iid, HRESULT hr, EXCEPINFO* exception) {
  *exception = EXCEPINFO{};
  exception->scode = hr;
  ComPtr<ISupportErrorInfo> support;
  if (FAILED(object->QueryInterface(IID_ISupportErrorInfo,
                                    reinterpret_cast<void**>(support.GetAddressOf()))) ||
      support->InterfaceSupportsErrorInfo(iid) != S_OK) {
    // Without the object's word that it sets error info for this interface, the thread's error
    // object might stem from some other call, so only `scode` is reported.
    return;
  }
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.GetAddressOf()) != S_OK) return;
  info->GetSource(&exception->bstrSource);
  info->GetDescription(&exception->bstrDescription);
  info->GetHelpFile(&exception->bstrHelpFile);
  info->GetHelpContext(&exception->dwHelpContext);
}

}  // namespace

HRESULT DescriptorGetIDsOfNames(const InterfaceDescriptor& descriptor, REFIID iid, LPOLESTR* names,
                                UINT count, DISPID* ids) {
  if (iid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (!names || !ids) return E_INVALIDARG;
  // Every place starts as unknown, so an early return or an unmatched name leaves the right value
  // behind.
  for (UINT k = 0; k < count; ++k) ids[k] = DISPID_UNKNOWN;
  const MemberDescriptor* m = names[0] ? descriptor.FindByName(names[0]) : nullptr;
  if (!m) return DISP_E_UNKNOWNNAME;
  ids[0] = m->dispid;
  HRESULT hr = S_OK;
  for (UINT k = 1; k < count; ++k) {
    // Names after the first are parameters of the member, and their ids are their indexes. An
    // unknown one sets the result but does not stop the others from being resolved.
    int index = names[k] ? m->FindParam(names[k]) : -1;
    if (index < 0) {
      hr = DISP_E_UNKNOWNNAME;
    } else {
      ids[k] = index;
    }
  }
  return hr;
}

HRESULT DescriptorInvoke(IUnknown* object, const InterfaceDescriptor& descriptor, DISPID id,
                         REFIID iid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* arg_error) {
  if (iid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!params || (params->cArgs && !params->rgvarg) || params->cNamedArgs > params->cArgs ||
      (params->cNamedArgs && !params->rgdispidNamedArgs)) {
    return E_INVALIDARG;
  }
  const MemberDescriptor* m = descriptor.FindByDispid(id, flags);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  if (IsPut(*m)) {
    // A put names exactly one argument, the new value. It sits in `rgvarg[0]`, which the
    // right-to-left mapping below gives to the last visible parameter, so it needs no special
    // handling.
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_PARAMNOTFOUND;
  } else if (params->cNamedArgs) {
    return DISP_E_NONAMEDARGS;
  }
  UINT visible = 0, required = 0;
  for (const ParamDescriptor& p : m->params) {
    if (p.retval()) continue;
    ++visible;
    // `required` becomes the position of the last parameter that is not optional. With one
    // required parameter followed by two optional ones, `visible` is 3 and `required` is 1, so one
    // to three arguments pass.
    if (!(p.flags & kParamOptional)) required = visible;
  }
  if (params->cArgs > visible || params->cArgs < required) return DISP_E_BADPARAMCOUNT;

  try {
    CallFrame frame(descriptor, *m);
    auto fail_at = [&](UINT arg, HRESULT hr) {
      // Reports the index in `rgvarg`, not the parameter's position.
      if (arg_error) *arg_error = arg;
      return hr;
    };
    UINT i = 0;
    for (std::size_t k = 0; k < m->params.size(); ++k) {
      const ParamDescriptor& p = m->params[k];
      VARIANT& slot = frame.Slot(k);
      if (p.retval()) continue;
      UINT position = i++;
      if (position >= params->cArgs) {  // an omitted optional VARIANT
        // Only a VARIANT can express a missing value: VT_ERROR with DISP_E_PARAMNOTFOUND marks it
        // for the member.
        if (p.kind != ParamKind::kVariant) return DISP_E_PARAMNOTFOUND;
        if (p.in()) {
          slot.vt = VT_ERROR;
          slot.scode = DISP_E_PARAMNOTFOUND;
        } else {
          slot.vt = VT_NULL;
        }
        continue;
      }
      // With three arguments, position 0 reads `rgvarg[2]` and position 2 reads `rgvarg[0]`.
      UINT arg = params->cArgs - 1 - position;
      const VARIANT& value = params->rgvarg[arg];
      if (p.out() && !AcceptsOut(p, value)) return fail_at(arg, DISP_E_TYPEMISMATCH);
      if (p.in()) {
        HRESULT hr = ConvertIn(p, value, slot);
        if (FAILED(hr)) return fail_at(arg, hr);
      }
    }

    HRESULT hr = InvokeStub(object, frame);
    if (FAILED(hr)) {
      // A caller without an exception record gets the member's own HRESULT; otherwise that code
      // moves to `scode`.
      if (!exception) return hr;
      FillException(object, descriptor.iid, hr, exception);
      return DISP_E_EXCEPTION;
    }
    // Positions are counted again exactly as in the first pass, skipping the return value, so each
    // result reaches the argument it was checked against.
    i = 0;
    for (std::size_t k = 0; k < m->params.size(); ++k) {
      const ParamDescriptor& p = m->params[k];
      if (p.retval()) {
        if (result) TakeVariantOut(frame.Slot(k), result);
        continue;
      }
      UINT position = i++;
      if (p.out() && position < params->cArgs) {
        WriteOut(frame.Slot(k), params->rgvarg[params->cArgs - 1 - position]);
      }
    }
    // Keeps the member's success code, such as S_FALSE.
    return hr;
  } catch (...) {
    return HresultFromCurrentException();
  }
}

}  // namespace pellam
