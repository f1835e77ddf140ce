/*
 * Moves values in and out of the VARIANT slots of a call frame and checks those slots against the
 * member's parameter descriptors. On the stub side InvokeStub checks the in slots and then runs
 * the stub, which uses the helpers here to read arguments and store results. CheckOutSlots does
 * the matching check once the call is back. Ownership follows the slot's type tag: a helper that
 * moves a value out resets the slot without freeing it, and one that stores a value clears the old
 * one first.
 */
#include "platform/com/call_frame.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/com/co_task_mem.h"

namespace pellam {

namespace {

// A null array passes. Otherwise the element type stored in the array must equal the one in the
// slot's tag, because readers pick the element size and layout from the tag.
bool ArrayMatches(const VARIANT& s) {
  return !s.parray || s.parray->vt == (s.vt & VT_TYPEMASK);
}

bool IsVector(const VARIANT& s, VARTYPE element) {
  return s.vt == (VT_ARRAY | element) && s.parray && s.parray->cDims == 1 && ArrayMatches(s);
}

// Compares tags and pointers and recurses into records and vectors. Nested calls pass a null
// `element`, so a kVector inside a record or another vector is refused.
bool Fits(ParamKind kind, VARTYPE vt, const RecordDescriptor* record,
          const FieldDescriptor* element, const VARIANT& s) {
  switch (kind) {
    case ParamKind::kScalar:
      return s.vt == vt;
    case ParamKind::kBstr:
      return s.vt == VT_BSTR;
    case ParamKind::kWideString:
      return s.vt == VT_BSTR || s.vt == VT_NULL;
    case ParamKind::kVariant:
      return !(s.vt & VT_BYREF) && (!(s.vt & VT_ARRAY) || ArrayMatches(s));
    case ParamKind::kInterface:
      return s.vt == vt;
    case ParamKind::kIidIs:
      return s.vt == VT_UNKNOWN;
    case ParamKind::kGuid:
      return s.vt == VT_CLSID && s.puuid;
    case ParamKind::kBuffer:
      return IsVector(s, vt & VT_TYPEMASK);
    case ParamKind::kSafeArray:
      return (s.vt & VT_ARRAY) && !(s.vt & VT_BYREF) && (vt == VT_SAFEARRAY || s.vt == vt) &&
             ArrayMatches(s);
    case ParamKind::kReserved:
      return s.vt == VT_EMPTY;
    case ParamKind::kRecord: {
      // IsVector comes first because VectorLength and RecordFields are only meaningful on a
      // one-dimensional, non-null array. The exact field count keeps the loop below within both
      // lists.
      if (!record || !IsVector(s, VT_VARIANT) || VectorLength(s) != record->fields.size())
        return false;
      const VARIANT* fields = RecordFields(s);
      for (std::size_t k = 0; k < record->fields.size(); ++k) {
        const FieldDescriptor& f = record->fields[k];
        if (!Fits(f.kind, f.vt, f.record, nullptr, fields[k])) return false;
      }
      return true;
    }
    case ParamKind::kVector: {
      if (!element || !IsVector(s, VT_VARIANT)) return false;
      const VARIANT* items = VectorElements(s);
      for (ULONG k = 0; k < VectorLength(s); ++k) {
        if (!Fits(element->kind, element->vt, element->record, nullptr, items[k])) return false;
      }
      return true;
    }
  }
  return false;
}

bool FitsParam(const ParamDescriptor& p, const VARIANT& s) {
  return Fits(p.kind, p.vt, p.record, p.element, s);
}

// The memory a stub prepares for each element of an out-only sized array:
// the element itself, or for a vector its VARIANT and its record's fields.
std::size_t OutElementBytes(const ParamDescriptor& p) {
  if (p.kind == ParamKind::kBuffer) return VarTypeSize(p.vt & VT_TYPEMASK);
  // An element record with three fields counts as four VARIANTs: the element's own and one for
  // each field.
  const std::size_t fields = p.element && p.element->record ? p.element->record->fields.size() : 0;
  return sizeof(VARIANT) * (1 + fields);
}

}  // namespace

// Reads by tag, so a slot of another type gives 0, as does a negative number: a VT_I4 of -5 counts
// as 0, not as a huge ULONG.
ULONG CallFrame::CountAt(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= slots_.size()) return 0;
  const VARIANT& s = *slots_[index];
  if (s.vt == VT_UI4 || s.vt == VT_UINT) return s.ulVal;
  if ((s.vt == VT_I4 || s.vt == VT_INT) && s.lVal > 0) return static_cast<ULONG>(s.lVal);
  return 0;
}

HRESULT CallFrame::CheckInSlots() const {
  std::size_t out_bytes = 0;
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    const ParamDescriptor& p = member_->params[k];
    const VARIANT& s = *slots_[k];
    if (!p.in()) {
      // An out-only slot may only say whether the caller wants the value; anything else in it is
      // refused.
      if (s.vt != VT_EMPTY && s.vt != VT_NULL) return DISP_E_TYPEMISMATCH;
      const bool sized = p.kind == ParamKind::kBuffer || p.kind == ParamKind::kVector;
      if (sized && p.size_is >= 0) {
        // ULONG counts times small element sizes cannot overflow 64 bits.
        out_bytes += static_cast<std::size_t>(CountAt(p.size_is)) * OutElementBytes(p);
        // The sum runs over all out arrays of the call. Two of 40 MiB each pass one by one but
        // fail together, since the second brings the sum to 80 MiB against a limit of 64.
        if (out_bytes > kMaxOutArrayBytes) return RPC_E_INVALID_DATA;
      }
      continue;
    }
    // A null unique pointer has no content, so neither its type nor its length is checked.
    if (p.unique() && s.vt == VT_NULL) continue;
    if (!FitsParam(p, s)) return DISP_E_TYPEMISMATCH;
    bool sized = p.kind == ParamKind::kBuffer || (p.kind == ParamKind::kVector && p.size_is >= 0);
    // The array may be longer than its count but not shorter: with a count of 10, 8 elements are
    // refused and 12 pass. A kBuffer without a size parameter compares with 0 and passes.
    if (sized && VectorLength(s) < CountAt(p.size_is)) return DISP_E_BADINDEX;
  }
  return S_OK;
}

HRESULT CallFrame::CheckOutSlots() const {
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    const ParamDescriptor& p = member_->params[k];
    const VARIANT& s = *slots_[k];
    // Skips in-only parameters and out-only ones the caller passed as null. A wanted slot still
    // VT_EMPTY goes on to the check, which fails for a scalar but passes for a VARIANT.
    if (!p.out() || (!p.in() && s.vt == VT_NULL)) continue;
    if (!FitsParam(p, s)) return RPC_E_INVALID_DATA;
  }
  return S_OK;
}

HRESULT InvokeStub(IUnknown* object, CallFrame& frame) {
  if (!object || !frame.Member().stub) return E_UNEXPECTED;
  // Must run before the stub, because helpers such as GuidIn and RecordFields follow the slot's
  // pointer without testing it.
  HRESULT hr = frame.CheckInSlots();
  if (FAILED(hr)) return hr;
  try {
    return frame.Member().stub(object, frame);
  } catch (...) {
    return HresultFromCurrentException();
  }
}

void PutBstr(VARIANT& slot, const OLECHAR* s) {
  // Copied before the slot is cleared, so `s` may be the string the slot itself holds.
  BSTR copy = DuplicateBstr(s);
  VariantClear(&slot);
  slot.bstrVal = copy;
  slot.vt = VT_BSTR;
}

void TakeBstr(VARIANT& slot, BSTR s) {
  VariantClear(&slot);
  slot.vt = VT_BSTR;
  slot.bstrVal = s;
}

BSTR TakeBstrOut(VARIANT& slot) {
  if (slot.vt != VT_BSTR) return nullptr;
  BSTR s = slot.bstrVal;
  // Resets the tag without freeing; VariantClear here would free the string being returned.
  VariantInit(&slot);
  return s;
}

void PutWideString(VARIANT& slot, const OLECHAR* s) {
  VariantClear(&slot);
  if (!s) {
    slot.vt = VT_NULL;
    return;
  }
  // The text ends at the first NUL. The tag is set afterwards, so an exception here leaves an
  // empty slot.
  slot.bstrVal = AllocBstr(std::u16string_view(s));
  slot.vt = VT_BSTR;
}

void TakeTaskString(VARIANT& slot, OLECHAR* s) {
  try {
    PutWideString(slot, s);
  } catch (...) {
    // The string is freed on this path too, since the caller has already given it up.
    CoTaskMemFree(s);
    throw;
  }
  CoTaskMemFree(s);
}

OLECHAR* TakeTaskStringOut(VARIANT& slot) {
  if (slot.vt != VT_BSTR) return nullptr;
  // BSTRs and task memory come from different allocators, so the text is copied rather than its
  // pointer handed over. The slot keeps its string if the copy fails.
  OLECHAR* copy = TaskStringCopy(slot.bstrVal, SysStringLen(slot.bstrVal));
  if (!copy) throw std::bad_alloc();
  VariantClear(&slot);
  return copy;
}

void PutVariant(VARIANT& slot, const VARIANT* v) {
  VariantClear(&slot);
  if (!v) return;
  HRESULT hr = VariantCopyInd(&slot, v);
  if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
  if (FAILED(hr)) throw std::invalid_argument("VARIANT cannot be copied");
}

void TakeVariant(VARIANT& slot, VARIANT* v) {
  VariantClear(&slot);
  // A bitwise copy moves ownership; `v` is then reset without freeing, so that just one VARIANT
  // owns the content.
  slot = *v;
  VariantInit(v);
}

void TakeVariantOut(VARIANT& slot, VARIANT* v) {
  *v = slot;
  VariantInit(&slot);
}

void PutInterface(VARIANT& slot, IUnknown* p) {
  // Taken before the slot is cleared: if the slot holds the last reference to this same object,
  // clearing it first would destroy the object.
  if (p) p->AddRef();
  TakeInterface(slot, p);
}

void PutInterface(VARIANT& slot, IDispatch* p) {
  if (p) p->AddRef();
  TakeInterface(slot, p);
}

void TakeInterface(VARIANT& slot, IUnknown* p) {
  VariantClear(&slot);
  slot.vt = VT_UNKNOWN;
  slot.punkVal = p;
}

void TakeInterface(VARIANT& slot, IDispatch* p) {
  VariantClear(&slot);
  slot.vt = VT_DISPATCH;
  slot.pdispVal = p;
}

void PutGuid(VARIANT& slot, const GUID& g) {
  VariantClear(&slot);
  slot.puuid = new GUID(g);
  slot.vt = VT_CLSID;
}

void PutBuffer(VARIANT& slot, VARTYPE vt, const void* data, ULONG count) {
  void* to = PrepareOutBuffer(slot, vt, count);
  // `data` must not point into the slot, whose old content is already gone. Null `data` leaves the
  // new array zeroed.
  if (count && data)
    std::memcpy(to, data, static_cast<std::size_t>(count) * slot.parray->cbElements);
}

void* PrepareOutBuffer(VARIANT& slot, VARTYPE vt, ULONG count) {
  VariantClear(&slot);
  slot.parray = SafeArray::Vector(vt, count).Detach();
  slot.vt = VT_ARRAY | vt;
  return slot.parray->pvData;
}

void TrimOutBuffer(VARIANT& slot, ULONG length) {
  SAFEARRAY* a = slot.parray;
  if (!a || length >= a->rgsabound[0].cElements) return;
  // With 8 elements prepared, a length of 3 builds a three-element array, while 8 or more returns
  // above. The old array stays in place until the copy is done.
  SafeArray shorter = SafeArray::Vector(a->vt, length);
  std::memcpy(shorter.Get()->pvData, a->pvData, static_cast<std::size_t>(length) * a->cbElements);
  VARTYPE vt = slot.vt;
  VariantClear(&slot);
  slot.parray = shorter.Detach();
  slot.vt = vt;
}

void CopyBufferOut(const VARIANT& slot, void* data, ULONG capacity) {
  if (!(slot.vt & VT_ARRAY) || !slot.parray || !data) return;
  // The smaller count wins: 10 returned elements and a capacity of 4 copy 4, and 2 returned
  // elements leave the rest of `data` untouched.
  ULONG n = std::min(capacity, slot.parray->rgsabound[0].cElements);
  std::memcpy(data, slot.parray->pvData, static_cast<std::size_t>(n) * slot.parray->cbElements);
}

void PutSafeArray(VARIANT& slot, VARTYPE vt, SAFEARRAY* array) {
  SafeArray copy;
  HRESULT hr = SafeArrayCopy(array, copy.Receive());
  if (FAILED(hr)) throw std::bad_alloc();
  TakeSafeArray(slot, vt, copy.Detach());
}

void TakeSafeArray(VARIANT& slot, VARTYPE vt, SAFEARRAY* array) {
  VariantClear(&slot);
  slot.parray = array;
  // The array's own element type wins over the declared one, so CheckInSlots or CheckOutSlots can
  // notice a mismatch. A null array gets the declared type, or an array of VARIANT for
  // VT_SAFEARRAY, and so still counts as an array slot.
  slot.vt = array ? VARTYPE(VT_ARRAY | array->vt)
                  : VARTYPE(vt == VT_SAFEARRAY ? VT_ARRAY | VT_VARIANT : vt);
}

SAFEARRAY* TakeSafeArrayOut(VARIANT& slot) {
  if (!(slot.vt & VT_ARRAY)) return nullptr;
  SAFEARRAY* a = slot.parray;
  VariantInit(&slot);
  return a;
}

VARIANT* PrepareRecord(VARIANT& slot, std::size_t count) {
  return static_cast<VARIANT*>(PrepareOutBuffer(slot, VT_VARIANT, static_cast<ULONG>(count)));
}

VARIANT* PrepareVector(VARIANT& slot, ULONG count) {
  return static_cast<VARIANT*>(PrepareOutBuffer(slot, VT_VARIANT, count));
}

ULONG VectorLength(const VARIANT& slot) {
  return slot.vt & VT_ARRAY && slot.parray ? slot.parray->rgsabound[0].cElements : 0;
}

}  // namespace pellam
