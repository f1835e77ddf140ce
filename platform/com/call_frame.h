// CallFrame: the arguments of one call, one VARIANT slot per parameter.
//
// Proxies fill the in slots and read the out slots; stubs do the reverse;
// the transport carries the slots. How each kind of parameter sits in its
// slot is given by ParamKind (interface_descriptor.h). An [out] slot is
// VT_EMPTY when the caller wants the value and VT_NULL when the caller
// passed a null pointer. The frame owns what its slots hold. The helpers
// below are what generated proxies and stubs call. One thread at a time.
#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

#include "platform/com/error_info.h"
#include "platform/com/interface_descriptor.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace pellam {

// The most memory the out arrays of one call may take when the caller sizes
// them: the count comes from the caller, so a stub must not allocate
// whatever it names.
inline constexpr std::size_t kMaxOutArrayBytes = std::size_t{64} << 20;

class CallFrame {
 public:
  CallFrame(const InterfaceDescriptor& itf, const MemberDescriptor& member)
      : interface_(&itf), member_(&member), slots_(member.params.size()) {}
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  const InterfaceDescriptor& Interface() const { return *interface_; }
  const MemberDescriptor& Member() const { return *member_; }
  std::size_t size() const { return slots_.size(); }
  VARIANT& Slot(std::size_t i) { return *slots_.at(i); }
  const VARIANT& Slot(std::size_t i) const { return *slots_.at(i); }

  // Checks that the in slots hold what the parameters declare (the stub
  // side's guard against a confused or hostile peer). DISP_E_TYPEMISMATCH,
  // DISP_E_BADINDEX for a buffer shorter than its size, RPC_E_INVALID_DATA
  // when the sizes the caller gives for out arrays ask the stub to prepare
  // more than kMaxOutArrayBytes.
  HRESULT CheckInSlots() const;
  // Checks the out slots after a call (the proxy side's guard);
  // RPC_E_INVALID_DATA when one holds what its parameter cannot.
  HRESULT CheckOutSlots() const;

  // The value of the ULONG/LONG parameter `index` (a size or length), or
  // 0 when it is missing or negative.
  ULONG CountAt(int index) const;

 private:
  const InterfaceDescriptor* interface_;
  const MemberDescriptor* member_;
  std::vector<Variant> slots_;
};

// Calls the stub of the frame's member on `object` after checking the in
// slots; exceptions become HRESULTs.
HRESULT InvokeStub(IUnknown* object, CallFrame& frame);

// --- Helpers for generated code. "Put" copies, "Take" moves ownership. ---

// [out] slot: VT_EMPTY if `wanted`, VT_NULL if the caller passed null.
inline void MarkOut(VARIANT& slot, const void* wanted) {
  slot.vt = wanted ? VT_EMPTY : VT_NULL;
}
inline bool Wanted(const VARIANT& slot) {
  return slot.vt != VT_NULL;
}

void PutBstr(VARIANT& slot, const OLECHAR* s);  // copies a BSTR, null kept
void TakeBstr(VARIANT& slot, BSTR s);
[[nodiscard]] BSTR TakeBstrOut(VARIANT& slot);  // null when the slot is not a BSTR

void PutWideString(VARIANT& slot, const OLECHAR* s);  // NUL-terminated, null as VT_NULL
inline OLECHAR* WideStringIn(const VARIANT& slot) {
  return slot.vt == VT_BSTR ? slot.bstrVal : nullptr;
}
void TakeTaskString(VARIANT& slot, OLECHAR* s);           // frees the CoTaskMem string
[[nodiscard]] OLECHAR* TakeTaskStringOut(VARIANT& slot);  // a new CoTaskMem string

void PutVariant(VARIANT& slot, const VARIANT* v);  // byref followed; null as VT_EMPTY
void TakeVariant(VARIANT& slot, VARIANT* v);       // leaves *v empty
void TakeVariantOut(VARIANT& slot, VARIANT* v);    // *v must hold nothing owned

void PutInterface(VARIANT& slot, IUnknown* p);   // VT_UNKNOWN, AddRef
void PutInterface(VARIANT& slot, IDispatch* p);  // VT_DISPATCH, AddRef
void TakeInterface(VARIANT& slot, IUnknown* p);
void TakeInterface(VARIANT& slot, IDispatch* p);
template <typename I>
I* InterfaceIn(const VARIANT& slot) {
  if constexpr (std::is_base_of_v<IDispatch, I>) {
    return static_cast<I*>(slot.vt == VT_DISPATCH ? slot.pdispVal : nullptr);
  } else {
    return static_cast<I*>(slot.vt == VT_UNKNOWN ? slot.punkVal : nullptr);
  }
}
// Moves the reference out (null when the slot holds none).
template <typename I>
[[nodiscard]] I* TakeInterfaceOut(VARIANT& slot) {
  I* p = InterfaceIn<I>(slot);
  if (p) VariantInit(&slot);
  return p;
}

void PutGuid(VARIANT& slot, const GUID& g);
inline const GUID& GuidIn(const VARIANT& slot) {
  return *slot.puuid;
}
inline GUID GuidOut(const VARIANT& slot) {
  return slot.vt == VT_CLSID ? *slot.puuid : GUID_NULL;
}

// A C array of `count` elements of type `vt` (copied).
void PutBuffer(VARIANT& slot, VARTYPE vt, const void* data, ULONG count);
inline void* BufferIn(const VARIANT& slot) {
  return slot.vt & VT_ARRAY && slot.parray ? slot.parray->pvData : nullptr;
}
// Stub side of an out buffer: a zeroed array of `count` elements.
void* PrepareOutBuffer(VARIANT& slot, VARTYPE vt, ULONG count);
// Keeps the first `length` elements (when fewer than prepared).
void TrimOutBuffer(VARIANT& slot, ULONG length);
// Proxy side: copies at most `capacity` elements into `data`.
void CopyBufferOut(const VARIANT& slot, void* data, ULONG capacity);

void PutSafeArray(VARIANT& slot, VARTYPE vt, SAFEARRAY* array);  // copies; `vt` as declared
void TakeSafeArray(VARIANT& slot, VARTYPE vt, SAFEARRAY* array);
inline SAFEARRAY* SafeArrayIn(const VARIANT& slot) {
  return slot.vt & VT_ARRAY ? slot.parray : nullptr;
}
[[nodiscard]] SAFEARRAY* TakeSafeArrayOut(VARIANT& slot);

// A record slot: a vector of `count` VARIANT fields; fields are then read
// and written with the helpers above.
VARIANT* PrepareRecord(VARIANT& slot, std::size_t count);
inline VARIANT* RecordFields(const VARIANT& slot) {
  return static_cast<VARIANT*>(slot.parray->pvData);
}

// A vector slot (kVector): `count` VARIANT elements, each then read and
// written with the helpers above.
VARIANT* PrepareVector(VARIANT& slot, ULONG count);
// The elements of a vector slot, or null when it holds none (VT_NULL).
inline VARIANT* VectorElements(const VARIANT& slot) {
  return slot.vt == (VT_ARRAY | VT_VARIANT) && slot.parray
             ? static_cast<VARIANT*>(slot.parray->pvData)
             : nullptr;
}
// The number of elements of an array slot; 0 when it holds none.
ULONG VectorLength(const VARIANT& slot);

}  // namespace pellam
