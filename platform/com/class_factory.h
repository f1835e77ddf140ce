// ClassFactory: the class object that creates one kind of object through the
// creator it is given.
//
//   auto factory = pellam::MakeClassFactory<Engine>(profile);  // MakeComObject<Engine>(profile)
//   auto factory = pellam::MakeComObject<pellam::ClassFactory>([] { return MakeEngine(); });
//   CoRegisterClassObject(CLSID_Engine, factory->Identity(), CLSCTX_LOCAL_SERVER,
//                         REGCLS_MULTIPLEUSE, &cookie);
//
// CreateInstance calls the creator and asks the new object for the interface;
// aggregation is refused (CLASS_E_NOAGGREGATION), and what the creator raises
// is answered through GuardComCall. LockServer counts on the server process's
// lock (CoAddRefServerProcess). Thread-safe as long as the creator is.
#pragma once

#include <functional>
#include <utility>

#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/com_object.h"
#include "platform/com/idl/standard.h"

namespace pellam {

class ClassFactory final : public ComObject<ClassFactory, IClassFactory> {
 public:
  // Makes a new object, or raises; never answers null.
  using Creator = std::function<ComPtr<IUnknown>()>;

  explicit ClassFactory(Creator creator) : creator_(std::move(creator)) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return GuardComCall(E_FAIL, [&] { return creator_()->QueryInterface(iid, out); });
  }
  HRESULT LockServer(BOOL lock) override {
    lock ? CoAddRefServerProcess() : CoReleaseServerProcess();
    return S_OK;
  }

 private:
  const Creator creator_;
};

// A class factory whose objects are MakeComObject<T>(args...), with copies of
// `args` kept for every creation.
template <typename T, typename... Args>
ComPtr<ClassFactory> MakeClassFactory(Args... args) {
  return MakeComObject<ClassFactory>(
      [=] { return ComPtr<IUnknown>(MakeComObject<T>(args...)->Identity()); });
}

}  // namespace pellam
