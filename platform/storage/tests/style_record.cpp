/*
 * Saves and loads a byte vector through COM persistence. The stream pair holds the format, a ULONG
 * length and then the bytes; the storage pair opens or creates the stream "Style" and passes it to
 * the stream pair. Saving to a storage also sets the class and writes a title to the summary
 * information.
 */
#include "platform/storage/tests/style_record.h"

#include "platform/storage/tests/cfb_fixture.h"

namespace pellam::testing {

HRESULT StyleRecord::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = kStyleRecordClass;
  return S_OK;
}

// S_FALSE is a success code too, so callers must compare with S_OK and not use SUCCEEDED.
HRESULT StyleRecord::IsDirty() {
  return dirty ? S_OK : S_FALSE;
}

HRESULT StyleRecord::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  ULONG size = 0, read = 0;
  HRESULT hr = stream->Read(&size, sizeof size, &read);
  // A read at the end of a stream can succeed with fewer bytes, so the count is checked as well.
  if (FAILED(hr) || read != sizeof size) return STG_E_READFAULT;
  std::vector<BYTE> loaded(size);
  hr = stream->Read(loaded.data(), size, &read);
  if (FAILED(hr) || read != size) return STG_E_READFAULT;
  // Replaced only after both reads succeeded, so a failed load keeps the old bytes and the dirty
  // flag.
  data = std::move(loaded);
  dirty = false;
  return S_OK;
}

HRESULT StyleRecord::Save(IStream* stream, BOOL clear_dirty) {
  if (!stream) return E_POINTER;
  const ULONG size = static_cast<ULONG>(data.size());
  HRESULT hr = stream->Write(&size, sizeof size, nullptr);
  if (SUCCEEDED(hr)) hr = stream->Write(data.data(), size, nullptr);
  // A failed write leaves the object dirty, so it still counts as unsaved.
  if (SUCCEEDED(hr) && clear_dirty) dirty = false;
  return hr;
}

HRESULT StyleRecord::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  // Exactly what Save writes: for three bytes of data, sizeof(ULONG) + 3.
  size->QuadPart = sizeof(ULONG) + data.size();
  return S_OK;
}

HRESULT StyleRecord::InitNew(IStorage*) {
  data.clear();
  return S_OK;
}

HRESULT StyleRecord::Load(IStorage* storage) {
  if (!storage) return E_POINTER;
  ComPtr<IStream> s;
  HRESULT hr = storage->OpenStream(u"Style", nullptr, kRead, 0, s.GetAddressOf());
  return FAILED(hr) ? hr : Load(s.Get());
}

HRESULT StyleRecord::Save(IStorage* storage, BOOL) {
  if (!storage) return E_POINTER;
  ComPtr<IStream> s;
  HRESULT hr = storage->CreateStream(u"Style", kCreate, 0, 0, s.GetAddressOf());
  if (SUCCEEDED(hr)) hr = storage->SetClass(kStyleRecordClass);
  // FALSE leaves the dirty flag as it was.
  if (SUCCEEDED(hr)) hr = Save(s.Get(), FALSE);
  if (FAILED(hr)) return hr;

  ComPtr<IPropertySetStorage> sets;
  hr = storage->QueryInterface(IID_IPropertySetStorage,
                               reinterpret_cast<void**>(sets.GetAddressOf()));
  ComPtr<IPropertyStorage> summary;
  if (SUCCEEDED(hr)) {
    hr = sets->Create(FMTID_SummaryInformation, nullptr, PROPSETFLAG_DEFAULT, kCreate,
                      summary.GetAddressOf());
  }
  if (FAILED(hr)) return hr;
  PROPSPEC title{};
  title.ulKind = PRSPEC_PROPID;
  title.propid = PIDSI_TITLE;
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  // The cast only satisfies the field's type. The value points to a constant, so it must not go to
  // PropVariantClear, which would free it.
  value.pwszVal = const_cast<LPWSTR>(kStyleRecordTitle);
  hr = summary->WriteMultiple(1, &title, &value, PID_FIRST_USABLE);
  return FAILED(hr) ? hr : summary->Commit(STGC_DEFAULT);
}

HRESULT StyleRecord::SaveCompleted(IStorage*) {
  return S_OK;
}

HRESULT StyleRecord::HandsOffStorage() {
  return S_OK;
}

}  // namespace pellam::testing
