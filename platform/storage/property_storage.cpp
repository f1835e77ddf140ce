/*
 * Presents the summary-information stream of an IStorage as an IPropertyStorage. Opening parses
 * the stream into a PropertySet, creating starts an empty one and commits it at once, and from
 * then on reads and changes touch only that copy in memory. A dirty flag records whether the copy
 * has to be written; Commit does so, as does the destructor in direct mode, while Revert loads the
 * stream again. Enumerators get their own snapshot, so they need neither the lock nor the property
 * storage afterwards.
 */
#include "platform/storage/property_storage.h"

#include <cstring>
#include <mutex>

#include "platform/com/co_task_mem.h"
#include "platform/com/com_object.h"
#include "platform/storage/memory_stream.h"
#include "platform/storage/property_set.h"
#include "platform/storage/snapshot_enumerator.h"
#include "platform/storage/storage_error.h"
#include "platform/storage/storage_object.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// The hex escape ends at "S", which is not a hex digit, so the name starts with the single
// character U+0005.
constexpr const char16_t* kSummaryStream = u"\x05SummaryInformation";

// The stream holding the set `fmtid`, or null for sets this layer lacks.
const char16_t* StreamNameOf(REFFMTID fmtid) {
  return fmtid == FMTID_SummaryInformation ? kSummaryStream : nullptr;
}

// Has to list the same types as the switches in FromPropVariant and ToPropVariant: a type added
// here alone would be returned with its vt set but no value.
bool Supported(VARTYPE vt) {
  switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_UI4:
    case VT_BOOL:
    case VT_FILETIME:
    case VT_LPSTR:
    case VT_LPWSTR:
      return true;
    default:
      return false;
  }
}

// A PROPVARIANT as a stored value; throws StorageError for what cannot be kept.
PropertyValue FromPropVariant(const PROPVARIANT& in) {
  PropertyValue v;
  v.vt = in.vt;
  switch (in.vt) {
    case VT_I2:
    case VT_BOOL:
      // Taken unsigned, so VARIANT_TRUE (-1) is kept as 0xFFFF, just as ReadValue yields it from a
      // file.
      v.scalar = static_cast<WORD>(in.uiVal);
      break;
    case VT_I4:
    case VT_UI4:
      v.scalar = in.ulVal;
      break;
    case VT_FILETIME:
      v.scalar = in.filetime.dwLowDateTime | std::uint64_t{in.filetime.dwHighDateTime} << 32;
      break;
    case VT_LPSTR: {
      // A null string is stored as an empty one. Invalid UTF-8 is refused here, before
      // WriteMultiple has changed anything.
      auto text = Utf8ToUtf16(in.pszVal ? in.pszVal : "", BadUnits::kRefuse);
      if (!text) throw StorageError(STG_E_INVALIDPARAMETER, "a string is not valid UTF-8");
      v.text = std::move(*text);
      break;
    }
    case VT_LPWSTR:
      v.text = in.pwszVal ? in.pwszVal : u"";
      break;
    default:
      throw StorageError(STG_E_INVALIDPARAMETER, "unsupported property type");
  }
  return v;
}

// A type this layer does not interpret gives S_OK with an empty value; the stored bytes stay in
// the set and are written back on the next save.
HRESULT ToPropVariant(const PropertyValue& v, PROPVARIANT* out) {
  PropVariantInit(out);
  if (!Supported(v.vt)) return S_OK;
  switch (v.vt) {
    case VT_I2:
    case VT_BOOL:
      out->uiVal = static_cast<USHORT>(v.scalar);
      break;
    case VT_I4:
    case VT_UI4:
      out->ulVal = static_cast<ULONG>(v.scalar);
      break;
    case VT_FILETIME:
      out->filetime = {static_cast<DWORD>(v.scalar), static_cast<DWORD>(v.scalar >> 32)};
      break;
    case VT_LPSTR: {
      std::string utf8 = ToUtf8(v.text);
      out->pszVal = static_cast<char*>(CoTaskMemAlloc(utf8.size() + 1));
      if (!out->pszVal) return STG_E_INSUFFICIENTMEMORY;
      std::memcpy(out->pszVal, utf8.c_str(), utf8.size() + 1);
      break;
    }
    case VT_LPWSTR:
      out->pwszVal = TaskStringCopy(v.text.data(), v.text.size());
      if (!out->pwszVal) return STG_E_INSUFFICIENTMEMORY;
      break;
  }
  // Set last, so that after a failed allocation the value is still empty and clearing it frees
  // nothing.
  out->vt = v.vt;
  return S_OK;
}

// Identifier and type are enough for enumeration, so a snapshot does not copy strings or raw
// bytes.
struct PropertyEntry {
  PROPID id;
  VARTYPE vt;
};

HRESULT CopyPropertyOut(const PropertyEntry& e, STATPROPSTG* out) {
  *out = STATPROPSTG{nullptr, e.id, e.vt};
  return S_OK;
}
void FreePropertyItem(STATPROPSTG&) {}
using PropertyEnumerator = SnapshotEnumerator<IEnumSTATPROPSTG, STATPROPSTG, PropertyEntry,
                                              CopyPropertyOut, FreePropertyItem>;

HRESULT CopySetOut(const STATPROPSETSTG& e, STATPROPSETSTG* out) {
  *out = e;
  return S_OK;
}
void FreeSetItem(STATPROPSETSTG&) {}
using SetEnumerator = SnapshotEnumerator<IEnumSTATPROPSETSTG, STATPROPSETSTG, STATPROPSETSTG,
                                         CopySetOut, FreeSetItem>;

// Holds one property set in memory for a storage. set_ and dirty_ are used under mutex_; mode_ is
// constant and may be read without it. Save expects the caller to hold the lock, except in the
// destructor, when no other reference is left.
class PropertyStorage final : public ComObject<PropertyStorage, IPropertyStorage> {
 public:
  PropertyStorage(ComPtr<IStorage> storage, PropertySet set, DWORD mode, bool dirty)
      : storage_(std::move(storage)), set_(std::move(set)), mode_(mode), dirty_(dirty) {}

  ~PropertyStorage() override {
    // A transacted set drops uncommitted changes here. In direct mode the result of Save is lost,
    // as a destructor cannot return it; callers who need it call Commit first.
    if (!(mode_ & STGM_TRANSACTED)) Save();
  }

  HRESULT ReadMultiple(ULONG count, const PROPSPEC* keys, PROPVARIANT* values) override {
    if (count && (!keys || !values)) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(mutex_);
    bool any = false;
    for (ULONG i = 0; i < count; ++i) {
      // Done before the lookup, so a property that is missing or asked for by name comes back as
      // VT_EMPTY.
      PropVariantInit(&values[i]);
      if (keys[i].ulKind != PRSPEC_PROPID) continue;
      auto it = set_.properties.find(keys[i].propid);
      if (it == set_.properties.end()) continue;
      if (HRESULT hr = ToPropVariant(it->second, &values[i]); FAILED(hr)) {
        // Frees only the values before this one; ToPropVariant left the failing one empty, and
        // later ones were not touched.
        FreePropVariantArray(i, values);
        return hr;
      }
      any = true;
    }
    // S_FALSE means that none of the requested properties exists, which includes a count of zero.
    return any ? S_OK : S_FALSE;
  }

  HRESULT WriteMultiple(ULONG count, const PROPSPEC* keys, const PROPVARIANT* values,
                        PROPID) override {
    if (count && (!keys || !values)) return STG_E_INVALIDPOINTER;
    if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
    return GuardComCall(kStorageGuardCodes, [&] {
      std::lock_guard lock(mutex_);
      // All or nothing: every value is checked before any is stored.
      std::map<PROPID, PropertyValue> changed;
      for (ULONG i = 0; i < count; ++i) {
        if (keys[i].ulKind != PRSPEC_PROPID) return STG_E_INVALIDPARAMETER;
        PROPID id = keys[i].propid;
        // The dictionary belongs to the format, and identifiers from 0x80000000 up are reserved,
        // so neither can be written as ordinary properties.
        if (id == PID_DICTIONARY || id >= 0x80000000u) return STG_E_INVALIDPARAMETER;
        if (id == PID_CODEPAGE) {
          // Writing the code page is accepted only when it restates 1200, the one the serialiser
          // uses; nothing is stored for it.
          if (values[i].vt != VT_I2 || values[i].uiVal != CP_WINUNICODE) {
            return STG_E_INVALIDPARAMETER;
          }
          continue;
        }
        // When an identifier appears twice in one call, the later value wins.
        changed[id] = FromPropVariant(values[i]);
      }
      for (auto& [id, v] : changed) set_.properties[id] = std::move(v);
      // A call that only restated the code page leaves the set clean, so no write follows from it.
      dirty_ = dirty_ || !changed.empty();
      return S_OK;
    });
  }

  HRESULT DeleteMultiple(ULONG count, const PROPSPEC* keys) override {
    if (count && !keys) return STG_E_INVALIDPOINTER;
    if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
    std::lock_guard lock(mutex_);
    // The keys are all checked before the first erase, so a refused call removes nothing.
    for (ULONG i = 0; i < count; ++i) {
      if (keys[i].ulKind != PRSPEC_PROPID) return STG_E_INVALIDPARAMETER;
    }
    // Deleting a property that is not there succeeds and does not mark the set as changed.
    for (ULONG i = 0; i < count; ++i) dirty_ |= set_.properties.erase(keys[i].propid) > 0;
    return S_OK;
  }

  HRESULT ReadPropertyNames(ULONG count, const PROPID* ids, LPOLESTR* names) override {
    if (count && (!ids || !names)) return STG_E_INVALIDPOINTER;
    for (ULONG i = 0; i < count; ++i) names[i] = nullptr;
    return S_FALSE;  // no property has a name
  }
  HRESULT WritePropertyNames(ULONG, const PROPID*, const LPOLESTR*) override {
    return STG_E_UNIMPLEMENTEDFUNCTION;
  }
  HRESULT DeletePropertyNames(ULONG count, const PROPID* ids) override {
    return count && !ids ? STG_E_INVALIDPOINTER : S_OK;
  }

  HRESULT Commit(DWORD) override {
    std::lock_guard lock(mutex_);
    // Works in direct mode too. After a failure dirty_ stays set, so a later Commit tries again.
    return Save();
  }

  HRESULT Revert() override {
    std::lock_guard lock(mutex_);
    // Loaded into a local first: if reading or parsing fails, the current set and its unsaved
    // changes stay as they are.
    PropertySet saved;
    HRESULT hr = Load(storage_.Get(), set_.fmtid, &saved);
    // Without a saved set there is nothing to return to, so all properties are dropped.
    if (hr == STG_E_FILENOTFOUND) {
      saved = PropertySet{set_.fmtid, set_.clsid, {}};
    } else if (FAILED(hr)) {
      return hr;
    }
    set_ = std::move(saved);
    dirty_ = false;
    return S_OK;
  }

  HRESULT Enum(IEnumSTATPROPSTG** properties) override {
    if (!properties) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(mutex_);
    auto entries = std::make_shared<std::vector<PropertyEntry>>();
    for (const auto& [id, v] : set_.properties) {
      // Uninterpreted types are left out, as ReadMultiple could only return them empty. The map
      // keeps the entries in ascending order of identifier.
      if (Supported(v.vt)) entries->push_back({id, v.vt});
    }
    *properties = MakeComObject<PropertyEnumerator>(std::move(entries)).Detach();
    return S_OK;
  }

  HRESULT SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) override {
    return STG_E_UNIMPLEMENTEDFUNCTION;  // simple property sets keep no times
  }

  HRESULT SetClass(REFCLSID clsid) override {
    if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
    std::lock_guard lock(mutex_);
    set_.clsid = clsid;
    dirty_ = true;
    return S_OK;
  }

  HRESULT Stat(STATPROPSETSTG* stat) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(mutex_);
    *stat = StatOf(set_);
    return S_OK;
  }

  // Static, so that EnumPropertyStorages can describe a loaded set without creating a
  // PropertyStorage for it.
  static STATPROPSETSTG StatOf(const PropertySet& set) {
    STATPROPSETSTG stat{};
    stat.fmtid = set.fmtid;
    stat.clsid = set.clsid;
    stat.grfFlags = PROPSETFLAG_DEFAULT;
    return stat;
  }

  // Reads the set `fmtid` from its stream in `storage`.
  static HRESULT Load(IStorage* storage, REFFMTID fmtid, PropertySet* set) {
    const char16_t* name = StreamNameOf(fmtid);
    // The same code as for a section ParsePropertySet cannot find, so Revert handles both cases in
    // one branch.
    if (!name) return STG_E_FILENOTFOUND;
    ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                     stream.GetAddressOf());
    if (FAILED(hr)) return hr;
    std::vector<BYTE> bytes;
    if (hr = ReadStreamBytes(stream.Get(), &bytes); FAILED(hr)) return hr;
    // ParsePropertySet reports errors by throwing, which must not cross a COM call. *set is
    // assigned only after the whole parse has succeeded.
    return GuardComCall(kStorageGuardCodes, [&] {
      *set = ParsePropertySet(bytes, fmtid);
      return S_OK;
    });
  }

 private:
  // Under the lock: writes the set to its stream when it changed.
  HRESULT Save() {
    if (!dirty_) return S_OK;
    return GuardComCall(kStorageGuardCodes, [&] {
      // Serialised before the stream is touched, because STGM_CREATE below replaces the old
      // contents; running out of memory here leaves them intact.
      std::vector<BYTE> bytes = SerializePropertySet(set_);
      ComPtr<IStream> stream;
      HRESULT hr = storage_->CreateStream(StreamNameOf(set_.fmtid),
                                          STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                          stream.GetAddressOf());
      if (SUCCEEDED(hr))
        hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
      // Cleared only after the write succeeded, so a failed save is still pending.
      if (SUCCEEDED(hr)) dirty_ = false;
      return hr;
    });
  }

  // Keeps the storage alive for as long as this object, since the destructor may still have to
  // create a stream in it.
  ComPtr<IStorage> storage_;
  std::mutex mutex_;
  PropertySet set_;
  const DWORD mode_;
  // Becomes true only where writing is allowed: creation and each changing method check the mode
  // first. Save therefore needs no mode check.
  bool dirty_;
};

}  // namespace

HRESULT CreatePropertyStorage(IStorage* storage, REFFMTID fmtid, const CLSID* clsid, DWORD flags,
                              DWORD mode, IPropertyStorage** property_storage) {
  if (!property_storage) return STG_E_INVALIDPOINTER;
  *property_storage = nullptr;
  if (!storage) return STG_E_INVALIDPOINTER;
  if (flags & PROPSETFLAG_NONSIMPLE) return STG_E_INVALIDFLAG;
  if (HRESULT hr = CheckStorageMode(mode); FAILED(hr)) return hr;
  if (!ModeWrites(mode)) return STG_E_INVALIDFLAG;
  const char16_t* name = StreamNameOf(fmtid);
  if (!name) return STG_E_UNIMPLEMENTEDFUNCTION;
  // Without STGM_CREATE an existing stream must not be replaced, so it is looked for first. With
  // the flag this step is skipped and Save replaces the stream.
  if (!(mode & STGM_CREATE)) {
    ComPtr<IStream> existing;
    if (SUCCEEDED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                      existing.GetAddressOf()))) {
      return STG_E_FILEALREADYEXISTS;
    }
  }
  return GuardComCall(kStorageGuardCodes, [&] {
    PropertySet set{fmtid, clsid ? *clsid : GUID_NULL, {}};
    // The set has to start dirty: Save returns early on a clean one, and the Commit below would
    // write nothing.
    auto object = MakeComObject<PropertyStorage>(ComPtr<IStorage>(storage), std::move(set), mode,
                                                 /*dirty=*/true);
    // Written now, so the set exists even if nothing is ever put into it.
    if (HRESULT hr = object->Commit(STGC_DEFAULT); FAILED(hr)) return hr;
    *property_storage = object.Detach();
    return S_OK;
  });
}

HRESULT OpenPropertyStorage(IStorage* storage, REFFMTID fmtid, DWORD mode,
                            IPropertyStorage** property_storage) {
  if (!property_storage) return STG_E_INVALIDPOINTER;
  *property_storage = nullptr;
  if (!storage) return STG_E_INVALIDPOINTER;
  if (HRESULT hr = CheckStorageMode(mode); FAILED(hr)) return hr;
  // Opening never replaces a set, so the flag that asks for it is refused.
  if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
  return GuardComCall(kStorageGuardCodes, [&] {
    PropertySet set;
    // Loading first means that no object exists for a missing or unreadable set. The object then
    // starts clean, so opening and releasing it unchanged does not rewrite the stream.
    if (HRESULT hr = PropertyStorage::Load(storage, fmtid, &set); FAILED(hr)) return hr;
    *property_storage =
        MakeComObject<PropertyStorage>(ComPtr<IStorage>(storage), std::move(set), mode, false)
            .Detach();
    return S_OK;
  });
}

HRESULT DeletePropertyStorage(IStorage* storage, REFFMTID fmtid) {
  if (!storage) return STG_E_INVALIDPOINTER;
  const char16_t* name = StreamNameOf(fmtid);
  return name ? storage->DestroyElement(name) : STG_E_FILENOTFOUND;
}

HRESULT EnumPropertyStorages(IStorage* storage, IEnumSTATPROPSETSTG** sets) {
  if (!sets) return STG_E_INVALIDPOINTER;
  *sets = nullptr;
  if (!storage) return STG_E_INVALIDPOINTER;
  return GuardComCall(kStorageGuardCodes, [&] {
    auto entries = std::make_shared<std::vector<STATPROPSETSTG>>();
    PropertySet set;
    // There is one supported set, so the list has one entry or none. A set that fails to load is
    // left out and the call still returns an empty enumerator.
    HRESULT hr = PropertyStorage::Load(storage, FMTID_SummaryInformation, &set);
    if (SUCCEEDED(hr)) entries->push_back(PropertyStorage::StatOf(set));
    *sets = MakeComObject<SetEnumerator>(std::move(entries)).Detach();
    return S_OK;
  });
}

}  // namespace pellam
