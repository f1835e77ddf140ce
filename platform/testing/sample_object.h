// A COM object implementing the sample interfaces, for the descriptor,
// proxy and dispatch tests. It counts as a live object in
// testing::live_objects.
#pragma once

#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "platform/testing/sample.h"

namespace pellam::testing {

// ISample is reached through ISampleMore, with ISampleCustom beside it on the same object. The
// fields have no lock, so calls from several threads must not overlap.
class SampleObject : public ComObject<SampleObject, DispatchImpl<ISampleMore>, ISampleCustom,
                                      SupportErrorInfoFor<ISample, ISampleMore>> {
 public:
  // The default name is the one the shared checks expect first; objects made by Create and Objects
  // carry other names.
  explicit SampleObject(std::u16string_view name = u"sample");
  ~SampleObject() override;

  // ISample
  HRESULT get_Name(BSTR* value) override;
  HRESULT put_Name(BSTR value) override;
  HRESULT Echo(BSTR text, LONG count, ULONG flags, VARIANT_BOOL upper, DOUBLE scale,
               BSTR* result) override;
  // The text must be a BSTR the object may free, not a literal.
  HRESULT Swap(BSTR* text, VARIANT* value, LONG* length) override;
  HRESULT Numbers(LONGLONG big, ULONGLONG ubig, CY money, DATE when, DECIMAL exact, SHORT small,
                  BYTE octet, FLOAT single, VARIANT* text) override;
  // dispatch_out may be null, typed_out may not.
  HRESULT Objects(IDispatch* dispatch, IUnknown* unknown, ISample* typed, IDispatch** dispatch_out,
                  ISample** typed_out) override;
  HRESULT Arrays(SAFEARRAY* words, VARIANT list, SAFEARRAY** lengths) override;
  HRESULT Fail(LONG code) override;
  HRESULT get_Count(LONG* value) override;
  HRESULT Optional(LONG first, VARIANT second, LONG* seen) override;
  // ISampleMore
  HRESULT More(LONG* value) override;
  // ISampleCustom
  HRESULT Read(void* buffer, ULONG cb, ULONG* read) override;
  // Here, as in Read and Seek, the last pointer may be null.
  HRESULT Write(const void* buffer, ULONG cb, ULONG* written) override;
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT Stat(SampleStat* stat, DWORD flags) override;
  HRESULT Ids(REFIID iid, const GUID* other, GUID* copy) override;
  HRESULT Create(REFIID riid, void** object) override;
  // A null label is answered as "(null)"; both out pointers are required.
  HRESULT Modes(SampleMode mode, SampleMode* next, BOOL flag, HRESULT status, LPOLESTR label,
                LPOLESTR* label_out) override;
  HRESULT Sum(LONG* values, ULONG count, LONG* total) override;
  HRESULT Open(const OLECHAR* name, void* reserved1, DWORD mode, void* reserved2,
               LONG* length) override;

  // What Objects saw: whether each pointer was set, and the typed one's name.
  bool saw_dispatch = false;
  bool saw_unknown = false;
  // Empty when the last call passed no typed object or its get_Name failed.
  std::u16string typed_name;

 private:
  Bstr name_;
  // Raised by the ISample methods except get_Count, after their null checks on out pointers.
  LONG calls_ = 0;
  // Grows through Write and never shrinks.
  std::vector<BYTE> data_;
  // A byte offset that Read and Write share and both advance.
  std::size_t position_ = 0;
};

}  // namespace pellam::testing
