// IStorage (and IPropertySetStorage) over one storage element of a compound file held in memory
// (see StorageDocument). Names are found ignoring case; new names must be valid compound-file names
// and unique ignoring case. Changes reach the file on Commit of the root storage, or when the last
// object of a direct-mode file is released.
//
// Threading: free-threaded; every member locks the document's mutex and
// releases it before calling another storage (CopyTo, MoveElementTo).
// Element times and state bits are not kept (libgsf cannot write them).
#pragma once

#include <memory>

#include "platform/com/com_object.h"
#include "platform/storage/storage.h"
#include "platform/storage/storage_document.h"

namespace pellam {

class StorageObject final : public ComObject<StorageObject, IStorage, IPropertySetStorage> {
 public:
  StorageObject(std::shared_ptr<StorageDocument> document, std::shared_ptr<Element> element,
                DWORD mode);

  HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                       IStream** stream) override;
  HRESULT OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                     IStream** stream) override;
  HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                        IStorage** storage) override;
  HRESULT OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                      DWORD reserved, IStorage** storage) override;
  HRESULT CopyTo(DWORD iid_exclude_count, const IID* iid_exclude, SNB exclude,
                 IStorage* target) override;
  HRESULT MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* new_name,
                        DWORD flags) override;
  HRESULT Commit(DWORD flags) override;
  HRESULT Revert() override;
  HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                       IEnumSTATSTG** elements) override;
  HRESULT DestroyElement(const OLECHAR* name) override;
  HRESULT RenameElement(const OLECHAR* old_name, const OLECHAR* new_name) override;
  HRESULT SetElementTimes(const OLECHAR* name, const FILETIME* created, const FILETIME* accessed,
                          const FILETIME* modified) override;
  HRESULT SetClass(REFCLSID clsid) override;
  HRESULT SetStateBits(DWORD bits, DWORD mask) override;
  HRESULT Stat(STATSTG* stat, DWORD flags) override;

  // IPropertySetStorage, over this storage's streams (see property_storage.h).
  HRESULT Create(REFFMTID fmtid, const CLSID* clsid, DWORD flags, DWORD mode,
                 IPropertyStorage** storage) override;
  HRESULT Open(REFFMTID fmtid, DWORD mode, IPropertyStorage** storage) override;
  HRESULT Delete(REFFMTID fmtid) override;
  HRESULT Enum(IEnumSTATPROPSETSTG** sets) override;

 private:
  bool IsRoot() const { return element_ == document_->root(); }
  HRESULT CheckAlive() const;
  HRESULT CheckWritable() const;
  // Makes a new child or, with STGM_CREATE, replaces one of the same name.
  HRESULT AddChild(const OLECHAR* name, DWORD mode, bool is_storage,
                   std::shared_ptr<Element>* made);
  HRESULT FindChild(const OLECHAR* name, DWORD mode, bool is_storage,
                    std::shared_ptr<Element>* found);

  std::shared_ptr<StorageDocument> document_;
  std::shared_ptr<Element> element_;
  DWORD mode_;
};

// S_OK for a mode an element may be opened with, else STG_E_INVALIDFLAG.
HRESULT CheckStorageMode(DWORD mode);
// Whether `mode` asks for write access.
inline bool ModeWrites(DWORD mode) {
  return (mode & (STGM_WRITE | STGM_READWRITE)) != 0;
}

}  // namespace pellam
