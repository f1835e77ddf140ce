// Small COM objects for the tests: they count the live instances so that
// tests can check references are balanced.
#pragma once

#include <atomic>

#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"

namespace pellam::testing {

struct IFirst : IUnknown {
  static constexpr IID kIid = MakeGuid("9A1B0C61-0000-4000-8000-000000000001");
  using BaseInterface = IUnknown;
  virtual LONG First() = 0;
};

struct ISecond : IDispatch {
  static constexpr IID kIid = MakeGuid("9A1B0C61-0000-4000-8000-000000000002");
  using BaseInterface = IDispatch;
  virtual LONG Second() = 0;
};

inline std::atomic<int> live_objects{0};

// Answers IFirst, ISecond and through ISecond IDispatch; IDispatch calls fail.
class Counted final : public ComObject<Counted, IFirst, ISecond> {
 public:
  Counted() { ++live_objects; }
  ~Counted() override { --live_objects; }
  LONG First() override { return 1; }
  LONG Second() override { return 2; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

// The reference count an object has right now.
inline ULONG RefCount(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

}  // namespace pellam::testing
