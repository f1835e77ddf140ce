// A small persistent object for the persistence tests: it saves its bytes,
// length first, into a stream or into the stream "Style" of a storage, and
// loads them back. The local test server hands out the same class. Not
// thread-safe; one caller at a time.
#pragma once

#include <vector>

#include "platform/com/com_object.h"
#include "platform/storage/storage.h"

namespace pellam::testing {

inline constexpr CLSID kStyleRecordClass = MakeGuid("6D1E4C77-0B52-4F0A-8E31-0A0B0C0D0E0F");

class StyleRecord : public ComObject<StyleRecord, IPersistStream, IPersistStorage> {
 public:
  std::vector<BYTE> data;
  bool dirty = true;

  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clear_dirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT InitNew(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT Save(IStorage* storage, BOOL same_as_load) override;
  HRESULT SaveCompleted(IStorage* storage) override;
  HRESULT HandsOffStorage() override;
};

}  // namespace pellam::testing
