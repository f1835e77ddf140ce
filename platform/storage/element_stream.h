// IStream over one stream element: a stream of a compound file, or the
// single element behind a memory stream. Clones share the bytes and keep
// their own seek pointer. A stream whose element was destroyed or reverted
// answers STG_E_REVERTED.
//
// Threading: free-threaded; every member locks the document's mutex (and
// releases it before calling another object, as CopyTo does).
#pragma once

#include <memory>

#include "platform/com/com_object.h"
#include "platform/storage/storage.h"
#include "platform/storage/storage_document.h"

namespace pellam {

class ElementStream final : public ComObject<ElementStream, IStream> {
 public:
  ElementStream(std::shared_ptr<StorageDocument> document, std::shared_ptr<Element> element,
                DWORD mode);

  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override;
  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override;
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) override;
  HRESULT SetSize(ULARGE_INTEGER size) override;
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override;
  HRESULT Commit(DWORD flags) override;
  HRESULT Revert() override;
  HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD lock_type) override;
  HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD lock_type) override;
  HRESULT Stat(STATSTG* stat, DWORD flags) override;
  HRESULT Clone(IStream** clone) override;

 private:
  // Under the lock: STG_E_REVERTED for a dead element, else S_OK.
  HRESULT CheckAlive() const;
  HRESULT CheckWritable() const;
  HRESULT Resize(std::uint64_t size);

  std::shared_ptr<StorageDocument> document_;
  std::shared_ptr<Element> element_;
  DWORD mode_;
  std::uint64_t position_ = 0;
};

}  // namespace pellam
