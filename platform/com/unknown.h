// IUnknown, the root of every interface, and the conventions every interface
// type keeps: a `static constexpr IID kIid` naming it and, except for
// IUnknown itself, a `using BaseInterface = <base>;` naming the interface it
// extends, so that object tables and proxies can walk the chain.
//
// Interfaces are abstract structs whose virtual functions occupy the vtable
// slots in declaration order (IUnknown 0-2). Header-only; no state.
#pragma once

#include <concepts>

#include "platform/base/guid.h"
#include "platform/base/hresult.h"

struct IUnknown {
  static constexpr IID kIid = pellam::MakeGuid("00000000-0000-0000-C000-000000000046");

  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Interfaces are never deleted through their own type: Release decides.
  ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::kIid;

namespace pellam {

// A type that is an interface: derived from IUnknown and naming its IID.
template <typename I>
concept ComInterface = std::derived_from<I, IUnknown> && requires {
  { I::kIid } -> std::convertible_to<const IID&>;
};

template <ComInterface I>
constexpr const IID& IidOf() {
  return I::kIid;
}

// True when I declares the interface it extends (every interface but IUnknown).
template <typename I>
concept DerivedInterface = ComInterface<I> && requires {
  typename I::BaseInterface;
};

// Finds `iid` on I's chain, casting along it so that `*out` is the exact
// face of the interface asked for. Takes no reference.
template <ComInterface I>
bool FindOnChain(I* p, REFIID iid, void** out) {
  if (iid == I::kIid) {
    *out = p;
    return true;
  }
  if constexpr (DerivedInterface<I>) {
    return FindOnChain<typename I::BaseInterface>(p, iid, out);
  } else {
    return false;
  }
}

}  // namespace pellam
