/*
 * Looks up interface members by linear search over constant descriptor tables. Searches across
 * interfaces start at the interface itself and follow `base` until null, so an own member is found
 * before an inherited one with the same slot or name. Results point into the tables, and a miss is
 * null, false or -1 rather than an error.
 */
#include "platform/com/interface_descriptor.h"

namespace pellam {

namespace {

// Folds a to z on both sides and compares other characters exactly: 'g' (103) becomes 'G' (71).
bool NameEquals(std::string_view ascii, std::u16string_view name) {
  if (ascii.size() != name.size()) return false;
  for (std::size_t k = 0; k < ascii.size(); ++k) {
    char16_t a = static_cast<unsigned char>(ascii[k]);
    char16_t b = name[k];
    if (a >= 'a' && a <= 'z') a -= 32;
    if (b >= 'a' && b <= 'z') b -= 32;
    if (a != b) return false;
  }
  return true;
}

}  // namespace

int MemberDescriptor::FindParam(std::u16string_view name) const {
  for (std::size_t k = 0; k < params.size(); ++k) {
    if (NameEquals(params[k].name, name)) return static_cast<int>(k);
  }
  return -1;
}

bool InterfaceDescriptor::Extends(REFIID other) const {
  for (const InterfaceDescriptor* d = this; d; d = d->base) {
    if (d->iid == other) return true;
  }
  return false;
}

const MemberDescriptor* InterfaceDescriptor::FindBySlot(UINT slot) const {
  for (const InterfaceDescriptor* d = this; d; d = d->base) {
    for (const MemberDescriptor& m : d->members) {
      if (m.slot == slot) return &m;
    }
  }
  return nullptr;
}

// The kinds form the outer loop, so a preferred kind in a base wins over a lesser one in the
// derived interface. Either put flag admits both put kinds and leaves the method and get flags
// unused; kPropPutRef goes first only when DISPATCH_PROPERTYPUT is absent.
const MemberDescriptor* InterfaceDescriptor::FindByDispid(DISPID dispid, WORD kinds) const {
  InvokeKind order[4];
  int n = 0;
  if (kinds & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    bool ref_first = !(kinds & DISPATCH_PROPERTYPUT);
    order[n++] = ref_first ? InvokeKind::kPropPutRef : InvokeKind::kPropPut;
    order[n++] = ref_first ? InvokeKind::kPropPut : InvokeKind::kPropPutRef;
  } else {
    if (kinds & DISPATCH_METHOD) order[n++] = InvokeKind::kMethod;
    if (kinds & DISPATCH_PROPERTYGET) order[n++] = InvokeKind::kPropGet;
  }
  for (int k = 0; k < n; ++k) {
    for (const InterfaceDescriptor* d = this; d; d = d->base) {
      for (const MemberDescriptor& m : d->members) {
        if (m.dispid == dispid && m.kind == order[k]) return &m;
      }
    }
  }
  return nullptr;
}

const MemberDescriptor* InterfaceDescriptor::FindByName(std::u16string_view name) const {
  for (const InterfaceDescriptor* d = this; d; d = d->base) {
    for (const MemberDescriptor& m : d->members) {
      if (NameEquals(m.name, name)) return &m;
    }
  }
  return nullptr;
}

}  // namespace pellam
