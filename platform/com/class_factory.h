// ClassFactory: the class object that creates one kind of object.
//
//   auto factory = pellam::MakeComObject<pellam::ClassFactory<Engine>>();
//   CoRegisterClassObject(CLSID_Engine, factory->Identity(), CLSCTX_LOCAL_SERVER,
//                         REGCLS_MULTIPLEUSE, &cookie);
//
// CreateInstance makes a new T with MakeComObject and asks it for the
// interface; aggregation is refused (CLASS_E_NOAGGREGATION). LockServer
// counts on the server process's lock (CoAddRefServerProcess). Thread-safe.
#pragma once

#include "platform/com/co_runtime.h"
#include "platform/com/com_object.h"
#include "platform/com/error_info.h"
#include "platform/com/idl/standard.h"

namespace pellam {

template <typename T>
class ClassFactory final : public ComObject<ClassFactory<T>, IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      return MakeComObject<T>()->QueryInterface(iid, out);
    } catch (...) {
      return HresultFromCurrentException();
    }
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      CoAddRefServerProcess();
    } else {
      CoReleaseServerProcess();
    }
    return S_OK;
  }
};

}  // namespace pellam
