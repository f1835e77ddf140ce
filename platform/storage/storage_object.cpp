/*
 * Carries out storage calls on one element of the shared tree. A typical member checks its
 * arguments, locks the document's mutex, checks that the element is still alive (and writable, for
 * changes), then works on the tree and marks the document dirty; the file itself is written from
 * here only by Commit on the root. AddChild and FindChild do the work behind the four create and
 * open members and need the mutex held. Copying and moving go through the public interfaces
 * instead, with the mutex released, so the target may be another implementation.
 */
#include "platform/storage/storage_object.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/com/co_task_mem.h"
#include "platform/storage/element_enumerator.h"
#include "platform/storage/element_stream.h"
#include "platform/storage/property_storage.h"
#include "platform/storage/storage_error.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// 0x3 covers the access bits and 0x70 the sharing bits; these are small numbers within a field,
// not independent flags, so CheckStorageMode tests their values separately.
constexpr DWORD kKnownModeBits = 0x3 | 0x70 | STGM_PRIORITY | STGM_CREATE | STGM_CONVERT |
                                 STGM_TRANSACTED | STGM_NOSCRATCH | STGM_NOSNAPSHOT | STGM_SIMPLE |
                                 STGM_DIRECT_SWMR | STGM_DELETEONRELEASE;

constexpr DWORD STGMOVE_MOVE = 0;
constexpr DWORD STGMOVE_COPY = 1;

// Compares addresses, not names, and counts the tree's own top element as contained. It walks the
// live children, so the caller holds the mutex.
bool Contains(const Element& tree, const Element& element) {
  if (&tree == &element) return true;
  return std::any_of(tree.children.begin(), tree.children.end(),
                     [&](const auto& child) { return Contains(*child, element); });
}

// Whether `exclude` names the element; names match ignoring case, as
// look-ups do.
bool Excluded(SNB exclude, std::u16string_view name) {
  // A null list excludes nothing; otherwise the list ends at its first null pointer.
  for (SNB p = exclude; p && *p; ++p) {
    if (EqualsIgnoreCase(*p, name)) return true;
  }
  return false;
}

// Copies one element of `source` (a storage of ours or anyone's) into `target`
// under `new_name`, streams by bytes and storages with everything inside.
HRESULT CopyElement(IStorage* source, const Element& element, IStorage* target,
                    const std::u16string& new_name) {
  // Must run without the document's mutex: `source` and `target` lock it themselves when they are
  // ours, and std::mutex cannot be taken twice by one thread. STGM_CREATE makes the copy replace
  // an element already named `new_name` in the target.
  constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
  if (element.is_storage) {
    ComPtr<IStorage> from, to;
    HRESULT hr =
        source->OpenStorage(element.name.c_str(), nullptr, kRead, nullptr, 0, from.GetAddressOf());
    // The source is opened before anything is created, so an element that cannot be opened costs
    // the target nothing.
    if (SUCCEEDED(hr))
      hr = target->CreateStorage(new_name.c_str(), kCreate, 0, 0, to.GetAddressOf());
    // Recursion happens here: CopyTo on the inner storage calls CopyElement for its children and
    // also carries over its class id. No exclusions are passed, so those given to the outer CopyTo
    // apply to its direct children only.
    if (SUCCEEDED(hr)) hr = from->CopyTo(0, nullptr, nullptr, to.Get());
    return hr;
  }
  ComPtr<IStream> from, to;
  HRESULT hr = source->OpenStream(element.name.c_str(), nullptr, kRead, 0, from.GetAddressOf());
  if (SUCCEEDED(hr)) hr = target->CreateStream(new_name.c_str(), kCreate, 0, 0, to.GetAddressOf());
  ULARGE_INTEGER all{};
  // The largest 64-bit count stands for everything up to the end of the stream, so the size need
  // not be asked for first.
  all.QuadPart = ~0ull;
  if (SUCCEEDED(hr)) hr = from->CopyTo(to.Get(), all, nullptr, nullptr);
  return hr;
}

}  // namespace

// For example 0x12, read-write with exclusive sharing, passes: its access value is 2 and its
// sharing value 0x10. Access 3 is no mode, and sharing values 0x50 to 0x70 lie above
// STGM_SHARE_DENY_NONE (0x40). A sharing value of 0 is accepted.
HRESULT CheckStorageMode(DWORD mode) {
  if (mode & ~kKnownModeBits) return STG_E_INVALIDFLAG;
  if ((mode & 0x3) == 0x3) return STG_E_INVALIDFLAG;
  if ((mode & 0x70) > STGM_SHARE_DENY_NONE) return STG_E_INVALIDFLAG;
  if ((mode & STGM_CREATE) && (mode & STGM_CONVERT)) return STG_E_INVALIDFLAG;
  return S_OK;
}

StorageObject::StorageObject(std::shared_ptr<StorageDocument> document,
                             std::shared_ptr<Element> element, DWORD mode)
    : document_(std::move(document)), element_(std::move(element)), mode_(mode) {}

// Reverting a transacted document marks elements that objects may still hold; from then on those
// objects answer STG_E_REVERTED. The flag is shared state, so the caller holds the mutex.
HRESULT StorageObject::CheckAlive() const {
  return element_->reverted ? STG_E_REVERTED : S_OK;
}

// Writing needs both permissions: this object's own mode and the document's. A storage opened for
// reading inside a writable file is still read-only. Being reverted is reported ahead of missing
// access.
HRESULT StorageObject::CheckWritable() const {
  if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
  return ModeWrites(mode_) && document_->writable() ? S_OK : STG_E_ACCESSDENIED;
}

// The caller holds the mutex. The checks run before the tree is touched, so a refused call changes
// nothing, and `made` is set only on success.
HRESULT StorageObject::AddChild(const OLECHAR* name, DWORD mode, bool is_storage,
                                std::shared_ptr<Element>* made) {
  if (!name) return STG_E_INVALIDNAME;
  if (HRESULT hr = CheckStorageMode(mode); FAILED(hr)) return hr;
  if (mode & STGM_CONVERT) return STG_E_INVALIDFLAG;
  std::u16string_view view(name);
  if (HRESULT hr = CheckElementName(view); FAILED(hr)) return hr;
  if (HRESULT hr = CheckWritable(); FAILED(hr)) return hr;
  if (ModeWrites(mode) && !ModeWrites(mode_)) return STG_E_ACCESSDENIED;
  // The look-up does not consider the kind: with STGM_CREATE a new stream replaces a storage of
  // the same name together with its contents, and the other way round.
  if (auto existing = element_->FindChild(view)) {
    if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    element_->RemoveChild(*existing);
  }
  auto child = is_storage ? Element::NewStorage(std::u16string(view))
                          : Element::NewStream(std::u16string(view));
  element_->children.push_back(child);
  // Save writes only a changed document, so an edit that skipped this could be lost.
  document_->MarkDirty();
  *made = std::move(child);
  return S_OK;
}

// The caller holds the mutex. Flags that create, convert or delete are refused because this only
// looks up what exists, and the document is not marked dirty.
HRESULT StorageObject::FindChild(const OLECHAR* name, DWORD mode, bool is_storage,
                                 std::shared_ptr<Element>* found) {
  if (!name) return STG_E_INVALIDNAME;
  if (HRESULT hr = CheckStorageMode(mode); FAILED(hr)) return hr;
  if (mode & (STGM_CREATE | STGM_CONVERT | STGM_DELETEONRELEASE)) return STG_E_INVALIDFLAG;
  if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
  auto child = element_->FindChild(name);
  // An element of the other kind counts as missing: opening a stream by a storage's name answers
  // STG_E_FILENOTFOUND.
  if (!child || child->is_storage != is_storage) return STG_E_FILENOTFOUND;
  // A child may be opened for reading from any live storage, but for writing only where this
  // storage and the document both allow it.
  if (ModeWrites(mode) && !(ModeWrites(mode_) && document_->writable())) return STG_E_ACCESSDENIED;
  *found = std::move(child);
  return S_OK;
}

HRESULT StorageObject::CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1,
                                    DWORD reserved2, IStream** stream) {
  if (!stream) return STG_E_INVALIDPOINTER;
  *stream = nullptr;
  if (reserved1 || reserved2) return STG_E_INVALIDPARAMETER;
  return GuardComCall(kStorageGuardCodes, [&] {
    // Held until the new object has its element, so no other thread can remove or replace the
    // child in between. The other create and open members do the same.
    std::lock_guard lock(document_->mutex());
    std::shared_ptr<Element> child;
    HRESULT hr = AddChild(name, mode, false, &child);
    if (SUCCEEDED(hr)) *stream = MakeComObject<ElementStream>(document_, child, mode).Detach();
    return hr;
  });
}

HRESULT StorageObject::OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                                  IStream** stream) {
  if (!stream) return STG_E_INVALIDPOINTER;
  *stream = nullptr;
  if (reserved1 || reserved2) return STG_E_INVALIDPARAMETER;
  return GuardComCall(kStorageGuardCodes, [&] {
    std::lock_guard lock(document_->mutex());
    std::shared_ptr<Element> child;
    HRESULT hr = FindChild(name, mode, false, &child);
    if (SUCCEEDED(hr)) *stream = MakeComObject<ElementStream>(document_, child, mode).Detach();
    return hr;
  });
}

HRESULT StorageObject::CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1,
                                     DWORD reserved2, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (reserved1 || reserved2) return STG_E_INVALIDPARAMETER;
  return GuardComCall(kStorageGuardCodes, [&] {
    std::lock_guard lock(document_->mutex());
    std::shared_ptr<Element> child;
    HRESULT hr = AddChild(name, mode, true, &child);
    // The child gets the mode asked for here, not this storage's, and shares the document, which
    // therefore outlives the parent object if the child is kept longer.
    if (SUCCEEDED(hr)) *storage = MakeComObject<StorageObject>(document_, child, mode).Detach();
    return hr;
  });
}

HRESULT StorageObject::OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                                   DWORD reserved, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (priority || exclude || reserved) return STG_E_INVALIDPARAMETER;
  return GuardComCall(kStorageGuardCodes, [&] {
    std::lock_guard lock(document_->mutex());
    std::shared_ptr<Element> child;
    HRESULT hr = FindChild(name, mode, true, &child);
    if (SUCCEEDED(hr)) *storage = MakeComObject<StorageObject>(document_, child, mode).Detach();
    return hr;
  });
}

HRESULT StorageObject::CopyTo(DWORD iid_exclude_count, const IID* iid_exclude, SNB exclude,
                              IStorage* target) {
  if (!target) return STG_E_INVALIDPOINTER;
  if (iid_exclude_count && !iid_exclude) return STG_E_INVALIDPOINTER;
  // Only a target of our own class over the same document can lie inside this storage's tree, so
  // other targets skip the test.
  if (auto* ours = dynamic_cast<StorageObject*>(target); ours && ours->document_ == document_) {
    // Copying a storage into itself or into one of its own storages never ends.
    std::lock_guard lock(document_->mutex());
    if (Contains(*element_, *ours->element_)) return STG_E_ACCESSDENIED;
  }
  bool skip_storages = false, skip_streams = false;
  // Only these two interface ids have an effect; others in the list are ignored.
  for (DWORD i = 0; i < iid_exclude_count; ++i) {
    skip_storages |= iid_exclude[i] == IID_IStorage;
    skip_streams |= iid_exclude[i] == IID_IStream;
  }
  return GuardComCall(kStorageGuardCodes, [&] {
    std::vector<std::shared_ptr<Element>> children;
    CLSID clsid;
    {
      // Takes a snapshot under the mutex and releases it before copying, since CopyElement calls
      // back into this storage. The shared pointers keep the elements alive, but each is reopened
      // by name, so one destroyed meanwhile ends the copy with STG_E_FILENOTFOUND.
      std::lock_guard lock(document_->mutex());
      if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
      children = element_->children;
      clsid = element_->clsid;
    }
    for (const auto& child : children) {
      if (Excluded(exclude, child->name)) continue;
      if (child->is_storage ? skip_storages : skip_streams) continue;
      // The first failure stops the copy; elements copied before it stay in the target.
      if (HRESULT hr = CopyElement(this, *child, target, child->name); FAILED(hr)) return hr;
    }
    // The class id goes last and its result becomes the answer. Excluding IID_IStorage leaves the
    // target's class as it was.
    return skip_storages ? S_OK : target->SetClass(clsid);
  });
}

HRESULT StorageObject::MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* new_name,
                                     DWORD flags) {
  if (!target) return STG_E_INVALIDPOINTER;
  if (!name || !new_name) return STG_E_INVALIDNAME;
  if (flags != STGMOVE_MOVE && flags != STGMOVE_COPY) return STG_E_INVALIDFLAG;
  return GuardComCall(kStorageGuardCodes, [&] {
    std::shared_ptr<Element> child;
    {
      std::lock_guard lock(document_->mutex());
      if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
      child = element_->FindChild(name);
      if (!child) return STG_E_FILENOTFOUND;
      if (flags == STGMOVE_MOVE) {
        // Checked before copying: otherwise a move out of a read-only storage would leave a copy
        // in the target and then fail to remove the original.
        if (HRESULT hr = CheckWritable(); FAILED(hr)) return hr;
      }
    }
    // Copying first means a failed copy leaves the original in place. The mutex is free here
    // because both this call and DestroyElement lock it.
    if (HRESULT hr = CopyElement(this, *child, target, new_name); FAILED(hr)) return hr;
    return flags == STGMOVE_MOVE ? DestroyElement(child->name.c_str()) : S_OK;
  });
}

HRESULT StorageObject::Commit(DWORD flags) {
  if (flags & ~(STGC_OVERWRITE | STGC_ONLYIFCURRENT | STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE)) {
    return STG_E_INVALIDFLAG;
  }
  return GuardComCall(kStorageGuardCodes, [&] {
    std::lock_guard lock(document_->mutex());
    if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
    // Commit on an inner storage, or on a root without write access, answers S_OK and writes
    // nothing; inner changes are already in the shared tree and wait for the root. The accepted
    // flags do not alter the save. A StorageError from Save becomes the return value through the
    // guard.
    if (IsRoot() && document_->writable() && ModeWrites(mode_)) document_->Save();
    return S_OK;
  });
}

HRESULT StorageObject::Revert() {
  return GuardComCall(kStorageGuardCodes, [&] {
    std::lock_guard lock(document_->mutex());
    if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
    // On an inner storage this succeeds and undoes nothing, as only the whole document can go
    // back.
    if (IsRoot()) document_->Revert();
    return S_OK;
  });
}

HRESULT StorageObject::EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                    IEnumSTATSTG** elements) {
  if (!elements) return STG_E_INVALIDPOINTER;
  *elements = nullptr;
  if (reserved1 || reserved2 || reserved3) return STG_E_INVALIDPARAMETER;
  return GuardComCall(kStorageGuardCodes, [&] {
    std::lock_guard lock(document_->mutex());
    if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
    // Built with the mutex held, so the children cannot change while the element is being read.
    return CreateElementEnumerator(*element_, elements);
  });
}

// Takes the mutex itself, so it must not be called with it held. Destroying a storage takes its
// contents out of the tree too.
HRESULT StorageObject::DestroyElement(const OLECHAR* name) {
  if (!name) return STG_E_INVALIDNAME;
  std::lock_guard lock(document_->mutex());
  if (HRESULT hr = CheckWritable(); FAILED(hr)) return hr;
  auto child = element_->FindChild(name);
  if (!child) return STG_E_FILENOTFOUND;
  element_->RemoveChild(*child);
  document_->MarkDirty();
  return S_OK;
}

HRESULT StorageObject::RenameElement(const OLECHAR* old_name, const OLECHAR* new_name) {
  if (!old_name || !new_name) return STG_E_INVALIDNAME;
  if (HRESULT hr = CheckElementName(new_name); FAILED(hr)) return hr;
  return GuardComCall(kStorageGuardCodes, [&] {
    std::lock_guard lock(document_->mutex());
    if (HRESULT hr = CheckWritable(); FAILED(hr)) return hr;
    auto child = element_->FindChild(old_name);
    if (!child) return STG_E_FILENOTFOUND;
    auto clash = element_->FindChild(new_name);
    // Look-ups ignore case, so renaming "Data" to "DATA" finds the element itself; that is allowed
    // and changes only the spelling. Another element under the new name is refused, never
    // replaced.
    if (clash && clash != child) return STG_E_ACCESSDENIED;
    child->name = new_name;
    document_->MarkDirty();
    return S_OK;
  });
}

HRESULT StorageObject::SetElementTimes(const OLECHAR* name, const FILETIME*, const FILETIME*,
                                       const FILETIME*) {
  std::lock_guard lock(document_->mutex());
  if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
  // A null name means this storage itself, which needs no look-up. A reverted storage or a missing
  // element is reported in preference to the unimplemented answer.
  if (name && !element_->FindChild(name)) return STG_E_FILENOTFOUND;
  return STG_E_UNIMPLEMENTEDFUNCTION;
}

HRESULT StorageObject::SetClass(REFCLSID clsid) {
  std::lock_guard lock(document_->mutex());
  if (HRESULT hr = CheckWritable(); FAILED(hr)) return hr;
  // Setting the same class again still marks the document dirty, so the next save writes the file.
  element_->clsid = clsid;
  document_->MarkDirty();
  return S_OK;
}

HRESULT StorageObject::SetStateBits(DWORD, DWORD) {
  std::lock_guard lock(document_->mutex());
  if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
  return STG_E_UNIMPLEMENTEDFUNCTION;
}

HRESULT StorageObject::Stat(STATSTG* stat, DWORD flags) {
  if (!stat) return STG_E_INVALIDPOINTER;
  if (flags != STATFLAG_DEFAULT && flags != STATFLAG_NONAME) return STG_E_INVALIDFLAG;
  std::lock_guard lock(document_->mutex());
  if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
  *stat = STATSTG{};
  if (flags == STATFLAG_DEFAULT) {
    // The root's name is its file's path, as callers expect from Stat.
    std::u16string name = IsRoot() ? ToUtf16(document_->path().string()) : element_->name;
    // The copy is task memory that the caller frees. With STATFLAG_NONAME the pointer stays null
    // from the clearing above, as the fields not filled in here stay zero.
    stat->pwcsName = TaskStringCopy(name.data(), name.size());
    if (!stat->pwcsName) return STG_E_INSUFFICIENTMEMORY;
  }
  stat->type = STGTY_STORAGE;
  stat->grfMode = mode_;
  stat->clsid = element_->clsid;
  return S_OK;
}

HRESULT StorageObject::Create(REFFMTID fmtid, const CLSID* clsid, DWORD flags, DWORD mode,
                              IPropertyStorage** storage) {
  // The property-set members pass this storage on without locking, because the storage members
  // called on it take the mutex themselves.
  return CreatePropertyStorage(this, fmtid, clsid, flags, mode, storage);
}

HRESULT StorageObject::Open(REFFMTID fmtid, DWORD mode, IPropertyStorage** storage) {
  return OpenPropertyStorage(this, fmtid, mode, storage);
}

HRESULT StorageObject::Delete(REFFMTID fmtid) {
  return DeletePropertyStorage(this, fmtid);
}

HRESULT StorageObject::Enum(IEnumSTATPROPSETSTG** sets) {
  return EnumPropertyStorages(this, sets);
}

}  // namespace pellam
