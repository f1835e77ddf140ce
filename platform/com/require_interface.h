// RequireInterface: a new reference to the interface an interface holder
// keeps, or E_NOINTERFACE raised when the holder is empty. Header-only; as
// thread-safe as the holder.
#pragma once

#include "platform/com/com_guard.h"
#include "platform/com/com_ptr.h"

namespace pellam {

template <typename I>
ComPtr<I> RequireInterface(const ComPtr<I>& holder) {
  if (!holder) throw HresultException(E_NOINTERFACE);
  return holder;
}

}  // namespace pellam
