// Creating an object of a class named by its ProgID, as every road that
// starts a tool does: the ProgID's class, then the object with the given
// class context, asked for one interface.
//
// Threading: any thread of a COM apartment. Not guaranteed: anything about
// the object's server (it may be started by the call).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"

namespace pellam::tools::browser {

// The failure of either step (a class without ProgID: CO_E_CLASSSTRING);
// E_NOINTERFACE when creation answered success without an object.
template <typename I>
HRESULT CreateByProgId(std::u16string_view progid, DWORD context, REFIID iid, ComPtr<I>* out) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(std::u16string(progid).c_str(), &clsid);
  if (FAILED(hr)) return hr;
  hr =
      CoCreateInstance(clsid, nullptr, context, iid, reinterpret_cast<void**>(out->GetAddressOf()));
  if (SUCCEEDED(hr) && !*out) hr = E_NOINTERFACE;
  return hr;
}

}  // namespace pellam::tools::browser
