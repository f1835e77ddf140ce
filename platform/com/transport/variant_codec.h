// VARIANTs, BSTRs and SAFEARRAYs on the wire (and the VT_CLSID values call
// frames hold). A BSTR travels as its exact
// bytes (NULs, lone surrogates and odd lengths kept), with null and empty
// distinct; numbers as their bit patterns; an interface pointer through the
// InterfaceMarshaler, which turns it into (bus name, object path, IID) and back.
//
// Threading: stateless; the marshaler decides. Not guaranteed: VT_RECORD,
// VT_VECTOR and pointers other than interfaces are refused (DISP_E_BADVARTYPE).
#pragma once

#include "platform/com/safearray.h"
#include "platform/com/transport/wire.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace pellam {

class InterfaceMarshaler {
 public:
  // Writes a reference to `object` (may be null) as the interface `iid`.
  virtual void MarshalInterface(WireWriter& out, IUnknown* object, REFIID iid) = 0;
  // Reads a reference and returns an owned pointer of the type `iid` (or null).
  virtual void* UnmarshalInterface(WireReader& in, REFIID iid) = 0;

 protected:
  ~InterfaceMarshaler() = default;
};

// An error that the peer should see as this HRESULT (bad type, bad data).
class CodecError : public WireError {
 public:
  CodecError(HRESULT hr, const char* what) : WireError(what), hr_(hr) {}
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

// A VARIANT by value; VT_BYREF values are written as the value they point at
// (the reader then gets the plain type).
void WriteVariant(WireWriter& out, const VARIANT& value, InterfaceMarshaler& marshaler);
// Reads into `value`, which must be empty. On error `value` is left empty.
void ReadVariant(WireReader& in, VARIANT* value, InterfaceMarshaler& marshaler);

void WriteBstr(WireWriter& out, BSTR text);
BSTR ReadBstr(WireReader& in);

}  // namespace pellam
