// ComQIHelper<I>: holds an object's IDispatch and the interface I that the
// object answers, each with its own reference; destruction releases I first,
// then the IDispatch. Either may be null. Header-only; one thread at a time.
#pragma once

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam {

template <typename I>
class ComQIHelper {
 public:
  ComQIHelper() = default;
  // Keeps `object` and asks it for I; a refusal leaves the interface null.
  explicit ComQIHelper(IDispatch* object) : dispatch_(object) {
    if (dispatch_) dispatch_.As(&interface_);
  }

  IDispatch* dispatch() const { return dispatch_.Get(); }
  I* get() const { return interface_.Get(); }
  explicit operator bool() const { return interface_ != nullptr; }

 private:
  // Members are destroyed in reverse: the interface goes before the object.
  ComPtr<IDispatch> dispatch_;
  ComPtr<I> interface_;
};

}  // namespace pellam
