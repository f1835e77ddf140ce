/*
 * Turns a VARIANT into bytes and back: a VARTYPE tag, then a value whose layout that type decides.
 * WriteVariant and ReadVariant start at depth 0, and the work then recurses between the variant,
 * value and array routines. These come in mirrored write and read pairs, so a change to the fields
 * or their order on one side needs the same change on the other. Interface pointers are left to
 * the caller's InterfaceMarshaler, and failures leave as exceptions.
 */
#include "platform/com/transport/variant_codec.h"

#include <limits>
#include <new>

#include "platform/com/dispatch.h"

namespace pellam {
namespace {

// Bounds the recursion in both directions, so that a small payload cannot exhaust the stack. An
// array of VARIANTs uses two levels, one for the element and one for the VARIANT in it: VARIANTs
// inside 16 nested arrays sit at depth 32 and pass, a 17th array puts them at 34 and is refused.
constexpr int kMaxDepth = 32;

// Size of a plain scalar type, or 0 for types that are not plain scalars.
std::size_t ScalarSize(VARTYPE vt) {
  // VarTypeSize gives these a size too, but it is that of a pointer or of a VARIANT in memory,
  // whose bytes mean nothing to the peer. Answering 0 sends them through WriteValue and ReadValue
  // one by one.
  switch (vt) {
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_VARIANT:
      return 0;
    default:
      return VarTypeSize(vt);
  }
}

// The fewest bytes a value of type `vt` takes on the wire.
std::size_t MinWireSize(VARTYPE vt) {
  // The result is never 0, because ReadArray divides by it. An empty VARIANT is just its 2-byte
  // tag, and a null BSTR just its presence byte.
  if (const std::size_t size = ScalarSize(vt)) return size;
  return vt == VT_VARIANT ? sizeof(VARTYPE) : 1;
}

[[noreturn]] void BadType() {
  throw CodecError(DISP_E_BADVARTYPE, "type cannot be marshalled");
}

// Whether a VARIANT holds a value of type `vt` in itself (not by reference).
// A VARIANT is never held by value: read into the VARIANT's own union, it
// would overrun it.
bool HeldByValue(VARTYPE vt) {
  if (vt & VT_ARRAY) {
    // Only VT_ARRAY is masked off, so a VT_BYREF bit stays in `element`, puts it above VT_TYPEMASK
    // and gets the type refused.
    const VARTYPE element = vt & ~VT_ARRAY;
    return element <= VT_TYPEMASK && VarTypeSize(element) != 0;
  }
  return vt == VT_EMPTY || vt == VT_NULL || vt == VT_CLSID ||
         (vt != VT_VARIANT && VarTypeSize(vt) != 0);
}

const IID& InterfaceIid(VARTYPE vt) {
  return vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
}

void WriteValue(WireWriter& out, VARTYPE vt, const void* p, InterfaceMarshaler& m, int depth);
void ReadValue(WireReader& in, VARTYPE vt, void* p, InterfaceMarshaler& m, int depth);

void WriteVariantAt(WireWriter& out, const VARIANT& v, InterfaceMarshaler& m, int depth) {
  if (depth > kMaxDepth) throw CodecError(E_INVALIDARG, "values nested too deeply");
  const VARTYPE type = v.vt & ~VT_BYREF;
  // A reference to a VARIANT is followed without writing a tag, so the reader sees only the inner
  // value. Each hop costs a level, which also stops a VARIANT that refers to itself.
  if ((v.vt & VT_BYREF) && type == VT_VARIANT) {
    if (!v.pvarVal) throw CodecError(E_POINTER, "null VARIANT reference");
    WriteVariantAt(out, *v.pvarVal, m, depth + 1);
    return;
  }
  if (!(v.vt & VT_BYREF) && !HeldByValue(type)) BadType();
  out.Put<VARTYPE>(type);
  // A DECIMAL overlays the whole VARIANT, tag included, so it has its own address; the other
  // values start at lVal. For an array, both this address and `byref` point at the SAFEARRAY
  // pointer, which is what WriteValue expects.
  const void* p = (v.vt & VT_BYREF)    ? v.byref
                  : type == VT_DECIMAL ? static_cast<const void*>(&v.decVal)
                                       : static_cast<const void*>(&v.lVal);
  if ((v.vt & VT_BYREF) && !p) throw CodecError(E_POINTER, "null value reference");
  WriteValue(out, type, p, m, depth);
}

void ReadVariantAt(WireReader& in, VARIANT* v, InterfaceMarshaler& m, int depth) {
  if (depth > kMaxDepth) throw CodecError(E_INVALIDARG, "values nested too deeply");
  const auto type = in.Get<VARTYPE>();
  if (!HeldByValue(type)) BadType();
  if (type == VT_DECIMAL) {
    ReadValue(in, type, &v->decVal, m, depth);
  } else {
    ReadValue(in, type, &v->lVal, m, depth);
  }
  // The tag comes last for two reasons. Reading a DECIMAL overwrites the bytes of vt, and a throw
  // before this line must leave the VARIANT VT_EMPTY, so that clearing it does not free a pointer
  // that was never stored.
  v->vt = type;
}

void WriteArray(WireWriter& out, SAFEARRAY* array, InterfaceMarshaler& m, int depth) {
  out.Put<std::uint8_t>(array != nullptr);
  if (!array) return;
  VARTYPE vt = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &vt))) BadType();
  const UINT dims = SafeArrayGetDim(array);
  out.Put<VARTYPE>(vt);
  out.Put<std::uint16_t>(static_cast<std::uint16_t>(dims));
  for (UINT d = 1; d <= dims; ++d) {
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, d, &lower);
    SafeArrayGetUBound(array, d, &upper);
    out.Put<LONG>(lower);
    // Bounds 0 to 4 give 5 elements; an empty dimension has its upper bound one below the lower
    // and gives 0.
    out.Put<ULONG>(static_cast<ULONG>(upper - lower + 1));
  }
  SafeArrayDataLock lock(array);
  if (FAILED(lock.hr())) throw CodecError(lock.hr(), "array cannot be accessed");
  const std::size_t count = lock.size();
  // Scalars lie side by side in pvData, so they go out as one block. Other elements need encoding
  // one at a time, stepping by cbElements.
  if (const std::size_t size = ScalarSize(vt)) {
    out.PutBytes(array->pvData, count * size);
    return;
  }
  const auto* base = static_cast<const std::uint8_t*>(array->pvData);
  for (std::size_t i = 0; i < count; ++i) {
    WriteValue(out, vt, base + i * array->cbElements, m, depth + 1);
  }
}

SAFEARRAY* ReadArray(WireReader& in, InterfaceMarshaler& m, int depth) {
  if (in.Get<std::uint8_t>() == 0) return nullptr;
  const auto vt = in.Get<VARTYPE>();
  const auto dims = in.Get<std::uint16_t>();
  if (dims == 0 || dims > 64) throw CodecError(E_INVALIDARG, "bad array dimensions");
  std::vector<SAFEARRAYBOUND> bounds(dims);
  // The array is made before its elements are read: its size must fit in
  // what is left of the payload, at the fewest bytes an element takes there.
  const std::size_t min_size = MinWireSize(vt);
  std::size_t count = 1;
  for (auto& bound : bounds) {
    bound.lLbound = in.Get<LONG>();
    bound.cElements = in.Get<ULONG>();
    // Dividing avoids the overflow that multiplying the bounds could cause. If 100 bytes are left
    // after this bound is read, VT_I4 elements allow 25: with `count` already 5, a bound of 5
    // passes (5 > 25 / 5 is false) and a bound of 6 fails (5 > 4).
    if (bound.cElements != 0 && count > in.remaining() / min_size / bound.cElements) {
      throw WireError("array larger than the payload");
    }
    // The last index must be a LONG.
    if (bound.cElements != 0 &&
        std::int64_t{bound.lLbound} + bound.cElements - 1 > std::numeric_limits<LONG>::max()) {
      throw CodecError(E_INVALIDARG, "array bounds out of range");
    }
    count *= bound.cElements;
  }
  SafeArray array(SafeArrayCreate(vt, dims, bounds.data()));
  if (!array) {
    // SafeArrayCreate reports failure only as null, so the type picks the error: one that cannot
    // be an element is the peer's bad type, and anything else counts as memory running out.
    if (ScalarSize(vt) == 0 && vt != VT_BSTR && vt != VT_VARIANT && vt != VT_UNKNOWN &&
        vt != VT_DISPATCH) {
      BadType();
    }
    throw std::bad_alloc();
  }
  // Declared after `array` so that, when an element read throws, the lock is released before the
  // array is destroyed; a locked array cannot be.
  SafeArrayDataLock lock(array.Get());
  if (FAILED(lock.hr())) throw CodecError(lock.hr(), "array cannot be accessed");
  auto* base = static_cast<std::uint8_t*>(array.Get()->pvData);
  if (const std::size_t size = ScalarSize(vt)) {
    auto bytes = in.Take(count * size);
    std::memcpy(base, bytes.data(), bytes.size());
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      ReadValue(in, vt, base + i * array.Get()->cbElements, m, depth + 1);
    }
  }
  return array.Detach();
}

void WriteValue(WireWriter& out, VARTYPE vt, const void* p, InterfaceMarshaler& m, int depth) {
  if (vt & VT_ARRAY) {
    WriteArray(out, *static_cast<SAFEARRAY* const*>(p), m, depth);
    return;
  }
  if (const std::size_t size = ScalarSize(vt)) {
    out.PutBytes(p, size);
    return;
  }
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
      return;
    case VT_BSTR:
      WriteBstr(out, *static_cast<const BSTR*>(p));
      return;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      m.MarshalInterface(out, *static_cast<IUnknown* const*>(p), InterfaceIid(vt));
      return;
    case VT_VARIANT:
      WriteVariantAt(out, *static_cast<const VARIANT*>(p), m, depth + 1);
      return;
    // The value is a pointer to a GUID, so a presence byte goes first and the 16 bytes behind the
    // pointer follow only when it is not null.
    case VT_CLSID: {
      const GUID* guid = *static_cast<GUID* const*>(p);
      out.Put<std::uint8_t>(guid != nullptr);
      if (guid) out.PutGuid(*guid);
      return;
    }
    default:
      BadType();
  }
}

void ReadValue(WireReader& in, VARTYPE vt, void* p, InterfaceMarshaler& m, int depth) {
  if (vt & VT_ARRAY) {
    SafeArray array(ReadArray(in, m, depth));
    // The array must hold what its VARIANT says it holds: code reading the
    // elements trusts that type for their size.
    VARTYPE held = VT_EMPTY;
    if (array && (FAILED(SafeArrayGetVartype(array.Get(), &held)) || held != (vt & ~VT_ARRAY))) {
      throw CodecError(DISP_E_TYPEMISMATCH, "array of another element type");
    }
    *static_cast<SAFEARRAY**>(p) = array.Detach();
    return;
  }
  if (const std::size_t size = ScalarSize(vt)) {
    std::memcpy(p, in.Take(size).data(), size);
    return;
  }
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
      return;
    case VT_BSTR:
      *static_cast<BSTR*>(p) = ReadBstr(in);
      return;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      *static_cast<void**>(p) = m.UnmarshalInterface(in, InterfaceIid(vt));
      return;
    case VT_VARIANT: {
      auto* v = static_cast<VARIANT*>(p);
      // The target must be VT_EMPTY beforehand, since ReadVariantAt sets the tag only on success.
      VariantInit(v);
      ReadVariantAt(in, v, m, depth + 1);
      return;
    }
    case VT_CLSID:
      *static_cast<GUID**>(p) = in.Get<std::uint8_t>() ? new GUID(in.GetGuid()) : nullptr;
      return;
    default:
      BadType();
  }
}

}  // namespace

// A null BSTR is the single byte 0, an empty one is 1 followed by a length of 0. The length counts
// bytes, not characters: three UTF-16 units give 6.
void WriteBstr(WireWriter& out, BSTR text) {
  out.Put<std::uint8_t>(text != nullptr);
  if (!text) return;
  const UINT bytes = SysStringByteLen(text);
  out.Put<std::uint32_t>(bytes);
  out.PutBytes(text, bytes);
}

BSTR ReadBstr(WireReader& in) {
  if (in.Get<std::uint8_t>() == 0) return nullptr;
  // GetCount(1) refuses a length beyond the rest of the payload, before anything is allocated for
  // it.
  auto bytes = in.Take(in.GetCount(1));
  BSTR text = SysAllocStringByteLen(reinterpret_cast<const char*>(bytes.data()),
                                    static_cast<UINT>(bytes.size()));
  if (!text) throw std::bad_alloc();
  return text;
}

void WriteVariant(WireWriter& out, const VARIANT& value, InterfaceMarshaler& marshaler) {
  WriteVariantAt(out, value, marshaler, 0);
}

void ReadVariant(WireReader& in, VARIANT* value, InterfaceMarshaler& marshaler) {
  try {
    ReadVariantAt(in, value, marshaler, 0);
  } catch (...) {
    VariantClear(value);
    throw;
  }
}

}  // namespace pellam
