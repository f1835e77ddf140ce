// ComObject: the base of every COM object we implement.
//
//   class Engine final : public pellam::ComObject<Engine, IEngine, ISupportErrorInfo> {...};
//   pellam::ComPtr<Engine> engine = pellam::MakeComObject<Engine>(args...);
//
// It gives atomic reference counting and an exact QueryInterface table: the
// listed interfaces and the interfaces they extend, first listed first (so
// IDispatch answers with the first dual interface listed), IUnknown with the
// first entry's face, E_NOINTERFACE for anything else and E_POINTER for a null
// out pointer. An entry may be an implementation helper that names the
// interface it implements as `using Interface = I;` (see DispatchImpl).
// Objects are not copyable; the last Release destroys the object on whichever
// thread calls it. No aggregation.
#pragma once

#include <atomic>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"

namespace pellam {

namespace detail {

template <typename E>
struct EntryInterface {
  using Type = E;
};
template <typename E>
requires requires {
  typename E::Interface;
}
struct EntryInterface<E> {
  using Type = typename E::Interface;
};

}  // namespace detail

template <typename E>
using EntryInterfaceT = typename detail::EntryInterface<E>::Type;

template <typename Derived, typename... Entries>
class ComObject : public Entries... {
  static_assert(sizeof...(Entries) > 0, "a COM object implements at least one interface");
  using First = EntryInterfaceT<std::tuple_element_t<0, std::tuple<Entries...>>>;

 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!(FindOnChain<EntryInterfaceT<Entries>>(static_cast<EntryInterfaceT<Entries>*>(this),
                                                       iid, out) ||
                 ...)) {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

  // This object's IUnknown (its identity), without a new reference.
  IUnknown* Identity() { return static_cast<First*>(this); }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  // Starts at one: MakeComObject adopts that reference, and a constructor
  // that hands `this` around cannot see the count fall to zero.
  std::atomic<ULONG> refs_{1};
};

// Creates T and returns the only reference to it.
template <typename T, typename... Args>
ComPtr<T> MakeComObject(Args&&... args) {
  ComPtr<T> p;
  p.Attach(new T(std::forward<Args>(args)...));
  return p;
}

}  // namespace pellam
