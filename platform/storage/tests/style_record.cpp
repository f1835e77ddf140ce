#include "platform/storage/tests/style_record.h"

namespace pellam::testing {
namespace {

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

}  // namespace

HRESULT StyleRecord::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = kStyleRecordClass;
  return S_OK;
}

HRESULT StyleRecord::IsDirty() {
  return dirty ? S_OK : S_FALSE;
}

HRESULT StyleRecord::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  ULONG size = 0, read = 0;
  HRESULT hr = stream->Read(&size, sizeof size, &read);
  if (FAILED(hr) || read != sizeof size) return STG_E_READFAULT;
  std::vector<BYTE> loaded(size);
  hr = stream->Read(loaded.data(), size, &read);
  if (FAILED(hr) || read != size) return STG_E_READFAULT;
  data = std::move(loaded);
  dirty = false;
  return S_OK;
}

HRESULT StyleRecord::Save(IStream* stream, BOOL clear_dirty) {
  if (!stream) return E_POINTER;
  const ULONG size = static_cast<ULONG>(data.size());
  HRESULT hr = stream->Write(&size, sizeof size, nullptr);
  if (SUCCEEDED(hr)) hr = stream->Write(data.data(), size, nullptr);
  if (SUCCEEDED(hr) && clear_dirty) dirty = false;
  return hr;
}

HRESULT StyleRecord::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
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
  return FAILED(hr) ? hr : Save(s.Get(), FALSE);
}

HRESULT StyleRecord::SaveCompleted(IStorage*) {
  return S_OK;
}

HRESULT StyleRecord::HandsOffStorage() {
  return S_OK;
}

}  // namespace pellam::testing
