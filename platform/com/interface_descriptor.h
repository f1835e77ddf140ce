// Interface descriptors: what the IDL generator knows about an interface,
// at run time.
//
// One descriptor per interface: IID, name, whether it is dual, the
// interface it extends and, per member, its vtable slot, dispatch id, invoke
// kind and parameters, plus a stub that calls the real method from a call
// frame. The same descriptors drive IDispatch (DispatchImpl), proxies and
// stubs (ComChannel), and type-library registration. Descriptors are
// immutable constants; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace pellam {

class CallFrame;
class ComChannel;
class ProxyCore;

// How a parameter travels in a call frame slot (see call_frame.h).
enum class ParamKind : std::uint8_t {
  kScalar,      // a number, BOOL, DATE, CY, DECIMAL or HRESULT: a VARIANT of type `vt`
  kBstr,        // BSTR: VT_BSTR, null kept
  kWideString,  // LPOLESTR (CoTaskMem-allocated when out): VT_BSTR, VT_NULL for null
  kVariant,     // VARIANT: itself (never byref)
  kInterface,   // interface pointer of type `iid`: VT_UNKNOWN, or VT_DISPATCH for IDispatch-based
  kIidIs,       // void** out whose interface the parameter `iid_is` names: VT_UNKNOWN
  kGuid,        // GUID / REFIID: VT_CLSID
  kBuffer,      // C array of `size_is` elements of type `vt & VT_TYPEMASK`: VT_ARRAY vector
  kSafeArray,   // SAFEARRAY* (`vt` is VT_ARRAY | element, or VT_SAFEARRAY when untyped)
  kRecord,      // struct described by `record`: VT_ARRAY | VT_VARIANT of its fields
  kReserved,    // an [in] void* the interface reserves (always null): VT_EMPTY
  kVector,      // C array of `size_is` elements (or a null-ended SNB) of structs, GUIDs or
                // strings, each element as `element` says: VT_ARRAY | VT_VARIANT vector
};

inline constexpr std::uint8_t kParamIn = 1;
inline constexpr std::uint8_t kParamOut = 2;
inline constexpr std::uint8_t kParamRetval = 4;
inline constexpr std::uint8_t kParamOptional = 8;
// An [in] pointer the caller may pass null ([unique]): VT_NULL.
inline constexpr std::uint8_t kParamUnique = 16;

struct RecordDescriptor;

struct FieldDescriptor {
  std::string_view name;
  ParamKind kind;  // kScalar, kBstr, kWideString, kGuid, kRecord or kVariant
  VARTYPE vt;
  const RecordDescriptor* record = nullptr;
};

struct RecordDescriptor {
  std::string_view name;
  std::span<const FieldDescriptor> fields;
};

struct ParamDescriptor {
  std::string_view name;
  ParamKind kind;
  VARTYPE vt;  // the slot's type: VT_I4, VT_BSTR, VT_VARIANT, VT_DISPATCH, VT_ARRAY|VT_UI1...
  std::uint8_t flags;
  const IID* iid = nullptr;  // kInterface: the interface type
  int size_is = -1;          // kBuffer: index of the parameter giving the element count
  int length_is = -1;        // kBuffer out: index of the out parameter giving the count filled
  int iid_is = -1;           // kIidIs: index of the GUID parameter naming the interface
  const RecordDescriptor* record = nullptr;
  const FieldDescriptor* element = nullptr;  // kVector: how each element travels

  bool in() const { return flags & kParamIn; }
  bool out() const { return flags & kParamOut; }
  bool retval() const { return flags & kParamRetval; }
  bool unique() const { return flags & kParamUnique; }
};

enum class InvokeKind : WORD {
  kMethod = DISPATCH_METHOD,
  kPropGet = DISPATCH_PROPERTYGET,
  kPropPut = DISPATCH_PROPERTYPUT,
  kPropPutRef = DISPATCH_PROPERTYPUTREF,
};

// Calls the member on `object`, which is an interface pointer of the
// member's interface (or of one extending it) upcast to IUnknown*. Reads
// the in slots, fills the out slots (even on failure; the frame frees them)
// and returns the member's HRESULT.
using StubFunction = HRESULT (*)(IUnknown* object, CallFrame& frame);

struct MemberDescriptor {
  std::string_view name;  // for properties the property's name, without get_/put_
  UINT slot;
  DISPID dispid;
  InvokeKind kind;
  std::span<const ParamDescriptor> params;
  StubFunction stub;

  // The index of the parameter named `name` (ASCII case ignored), or -1.
  int FindParam(std::u16string_view name) const;
};

// Makes a proxy for the interface over `channel`, holding one reference
// (see com_channel.h); throws std::bad_alloc.
using ProxyFactory = ProxyCore* (*)(std::shared_ptr<ComChannel> channel);

struct InterfaceDescriptor {
  IID iid;
  std::string_view name;
  bool dual;
  const InterfaceDescriptor* base;            // null for IUnknown
  std::span<const MemberDescriptor> members;  // this interface's own, in slot order
  ProxyFactory make_proxy;

  // Whether this interface is `other` or extends it.
  bool Extends(REFIID other) const;
  // Searches own members and then the bases'.
  const MemberDescriptor* FindBySlot(UINT slot) const;
  // The member with `dispid` whose kind is in `kinds` (DISPATCH_* flags),
  // preferring a method, then a property get, put, putref.
  const MemberDescriptor* FindByDispid(DISPID dispid, WORD kinds) const;
  // Case-insensitive (ASCII) look-up of a member by name.
  const MemberDescriptor* FindByName(std::u16string_view name) const;
};

// The descriptor of interface I, defined by the code generated for I's IDL
// (and by the platform for the standard interfaces).
template <typename I>
const InterfaceDescriptor& DescriptorOf();
template <>
const InterfaceDescriptor& DescriptorOf<IUnknown>();
template <>
const InterfaceDescriptor& DescriptorOf<IDispatch>();

// The descriptor of an IDL struct S, defined by the generated code.
template <typename S>
const RecordDescriptor& RecordDescriptorOf();

// A library block: LIBID, version and coclasses, for registration.
struct CoclassInterface {
  const IID* iid;
  bool is_default;
  bool is_source;
};

struct CoclassDescriptor {
  CLSID clsid;
  std::string_view name;
  std::string_view help_string;
  std::span<const CoclassInterface> interfaces;
};

struct TypeLibraryDescriptor {
  GUID libid;
  std::string_view name;
  WORD major_version;
  WORD minor_version;
  std::string_view help_string;
  std::span<const InterfaceDescriptor* const> interfaces;
  std::span<const CoclassDescriptor> coclasses;
};

}  // namespace pellam
