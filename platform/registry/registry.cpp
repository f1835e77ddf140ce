/*
 * Implements the Reg* calls on SQLite-backed hives, one for the user and one for the machine.
 * RegistryStore resolves an HKEY to a KeyHandle, whose layers each name a key in one hive by id
 * and folded path; HKEY_CLASSES_ROOT has two layers and shows them merged, the user's first. A
 * typical call runs inside Guard, finds the handle, checks its access rights, reads the layers or
 * changes them through Hive::Write, and hands results out through CopyOut or CopyName. A key can
 * be deleted while a handle to it is open, so calls test for existence again.
 */
#include "platform/registry/registry.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "platform/fs/suite_paths.h"
#include "platform/registry/registry_store.h"
#include "platform/sys/event.h"
#include "platform/sys/time.h"
#include "platform/text/char_class.h"

namespace pellam {
namespace {

constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;
constexpr std::u16string_view kClassesPath = u"SOFTWARE\\CLASSES";

// The id of Software\Classes in a hive, created when missing.
std::int64_t EnsureClassesKey(Hive& hive) {
  auto find = [](Hive::Ops& ops) -> std::optional<std::int64_t> {
    auto software = ops.FindChild(Hive::kRootId, u"Software");
    return software ? ops.FindChild(*software, u"Classes") : std::nullopt;
  };
  // Tries a plain read first, so the usual start needs no write. The lookups are repeated inside
  // the write because another process may have created either key in between.
  if (auto id = hive.Read(find)) return *id;
  return hive.Write([&](Hive::Ops& ops) {
    auto software = ops.FindChild(Hive::kRootId, u"Software");
    if (!software) software = ops.InsertKey(Hive::kRootId, u"", u"Software");
    auto classes = ops.FindChild(*software, u"Classes");
    if (!classes) classes = ops.InsertKey(*software, u"SOFTWARE", u"Classes");
    return *classes;
  });
}

}  // namespace

RegistryStore& RegistryStore::Get() {
  // Never destroyed: threads that outlive main (the bus's, a watcher's) may
  // still read the registry while the program exits. Every write is already
  // committed, so nothing is lost by not closing the files.
  static RegistryStore& store = *new RegistryStore;
  // An import that a dead process left between its two hives' commits is
  // finished before anyone reads; the finishing thread's own calls pass.
  static std::once_flag finished;
  thread_local bool finishing = false;
  // Entering call_once again on the same flag from inside its own callback would deadlock, so
  // `finishing` lets calls to Get() made by the finishing thread through. Other threads wait in
  // call_once until the work is done.
  if (!finishing) {
    std::call_once(finished, [] {
      finishing = true;
      FinishInterruptedImports();
      finishing = false;
    });
  }
  return store;
}

RegistryStore::RegistryStore()
    : user_(SuiteRegistryFolder() / "user.db"), machine_(SuiteRegistryFolder() / "machine.db") {
  // The user's layer comes first, so lookups and merges prefer the user's classes to the
  // machine's. A layer needs the id of an existing key, hence the calls to EnsureClassesKey.
  std::vector<KeyLayer> classes{
      {&user_, EnsureClassesKey(user_), std::u16string(kClassesPath)},
      {&machine_, EnsureClassesKey(machine_), std::u16string(kClassesPath)}};
  classes_root_ = std::make_unique<KeyHandle>(std::move(classes), KEY_ALL_ACCESS, true);
  current_user_ = std::make_unique<KeyHandle>(std::vector<KeyLayer>{{&user_, Hive::kRootId, u""}},
                                              KEY_ALL_ACCESS, true);
  local_machine_ = std::make_unique<KeyHandle>(
      std::vector<KeyLayer>{{&machine_, Hive::kRootId, u""}}, KEY_ALL_ACCESS, true);
}

// Predefined keys are compared by value and need no lock. Any other HKEY is looked up among the
// open handles before it is used as a pointer, so one that is not in the set gives nullptr without
// being dereferenced.
const KeyHandle* RegistryStore::Find(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return classes_root_.get();
  if (key == HKEY_CURRENT_USER) return current_user_.get();
  if (key == HKEY_LOCAL_MACHINE) return local_machine_.get();
  std::lock_guard lock(mutex_);
  return open_.contains(key) ? static_cast<const KeyHandle*>(key) : nullptr;
}

HKEY RegistryStore::Adopt(std::unique_ptr<KeyHandle> key) {
  std::lock_guard lock(mutex_);
  // Inserted before release(): if the insertion throws, the unique_ptr still owns the handle and
  // frees it.
  open_.insert(key.get());
  return key.release();
}

// Removal from the set decides who frees the handle, so of two racing calls only one gets true.
// Predefined keys are never in the set, and closing one returns false.
bool RegistryStore::Close(HKEY key) {
  {
    std::lock_guard lock(mutex_);
    if (open_.erase(key) == 0) return false;
  }
  // Must come before the handle is freed: watches are registered under its address, which a new
  // handle could receive right afterwards.
  watcher_.CloseOwner(key);
  std::unique_ptr<KeyHandle> owned(static_cast<KeyHandle*>(key));
  return true;
}

// The parts are views into `path`, which must outlive them. One trailing separator is ignored, so
// "A\B\" gives A and B, while "\A" and "A\\B" fail for an empty name. An empty path succeeds with
// no parts and stands for the key itself.
bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string_view>* parts) {
  parts->clear();
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find(u'\\', start);
    std::u16string_view part = path.substr(start, end == path.npos ? path.npos : end - start);
    if (part.empty()) return false;
    parts->push_back(part);
    if (end == path.npos) return true;
    start = end + 1;
  }
}

// Folds only `child`, so `parent` must be folded already. An empty parent is the hive root and
// adds no separator.
std::u16string ChildPath(std::u16string_view parent, std::u16string_view child) {
  std::u16string result(parent);
  if (!result.empty()) result += u'\\';
  result += FoldKeyPath(child);
  return result;
}

namespace {

// A u16string_view must not be built from null. The empty view stands for the default value or for
// the key itself, depending on the caller.
std::u16string_view Name(LPCWSTR name) {
  return name == nullptr ? std::u16string_view() : std::u16string_view(name);
}

// Runs an operation, turning failures of the store into error codes.
template <typename F>
LSTATUS Guard(LSTATUS on_store_error, F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  } catch (const SqliteError& e) {
    // SQLite's extended codes keep the primary code in the low byte: 266 is 0x10A, and its low
    // byte 10 is SQLITE_IOERR. The mask catches SQLITE_FULL in either form.
    if ((e.code() & 0xff) == SQLITE_FULL) return ERROR_DISK_FULL;
    return on_store_error;
  } catch (const std::exception&) {
    return ERROR_BADDB;
  }
}

// The layers of `base` in which the subkey `parts` exists.
std::vector<KeyLayer> FindLayers(const KeyHandle& base,
                                 const std::vector<std::u16string_view>& parts) {
  // Keeps the order of the base's layers, so precedence carries over to a handle made from the
  // result. A class registered only for the machine gives a single layer.
  std::vector<KeyLayer> found;
  for (const KeyLayer& layer : base.layers()) {
    std::optional<std::int64_t> id = layer.id;
    layer.hive->Read([&](Hive::Ops& ops) {
      // Without parts the loop looks nothing up, so a base key deleted since it was opened has to
      // be detected here.
      if (parts.empty() && !ops.KeyExists(layer.id)) id.reset();
      for (auto part : parts) {
        if (!id) break;
        id = ops.FindChild(*id, part);
      }
    });
    if (!id) continue;
    std::u16string path = layer.path;
    for (auto part : parts) path = ChildPath(path, part);
    found.push_back({layer.hive, *id, std::move(path)});
  }
  return found;
}

// Tells a deleted key from a missing item: callers that found nothing return ERROR_KEY_DELETED
// when this is false and their own not-found code otherwise.
bool AnyExists(const KeyHandle& key) {
  return std::any_of(key.layers().begin(), key.layers().end(), [](const KeyLayer& l) {
    return l.hive->Read([&](Hive::Ops& ops) { return ops.KeyExists(l.id); });
  });
}

// The subkeys of all layers, in name order, the first layer winning a tie.
std::vector<RegSubkey> MergedSubkeys(const KeyHandle& key) {
  if (key.layers().size() == 1) {
    const KeyLayer& l = key.layers().front();
    return l.hive->Read([&](Hive::Ops& ops) { return ops.Subkeys(l.id); });
  }
  std::vector<RegSubkey> all;
  for (const KeyLayer& l : key.layers()) {
    auto subs = l.hive->Read([&](Hive::Ops& ops) { return ops.Subkeys(l.id); });
    all.insert(all.end(), subs.begin(), subs.end());
  }
  // Stability matters: equal names stay in layer order, and std::unique keeps the first of each
  // run. A user's "Foo" and a machine's "foo" leave the user's "Foo" with its own time.
  std::stable_sort(all.begin(), all.end(), [](const RegSubkey& a, const RegSubkey& b) {
    return CompareIgnoreCase(a.name, b.name) < 0;
  });
  all.erase(std::unique(all.begin(), all.end(),
                        [](const RegSubkey& a, const RegSubkey& b) {
                          return EqualsIgnoreCase(a.name, b.name);
                        }),
            all.end());
  return all;
}

// The values of all layers: the first layer's in order, then the others'
// that it does not hide.
std::vector<RegValue> MergedValues(const KeyHandle& key) {
  std::vector<RegValue> all;
  for (const KeyLayer& l : key.layers()) {
    auto values = l.hive->Read([&](Hive::Ops& ops) { return ops.Values(l.id); });
    for (RegValue& v : values) {
      bool hidden = std::any_of(all.begin(), all.end(), [&](const RegValue& seen) {
        return EqualsIgnoreCase(seen.name, v.name);
      });
      if (!hidden) all.push_back(std::move(v));
    }
  }
  return all;
}

// Copies `data` out as RegQueryValueEx does: size query, "more data", copy.
LSTATUS CopyOut(DWORD stored_type, const std::vector<std::uint8_t>& data, DWORD* type, BYTE* out,
                DWORD* out_size) {
  if (type != nullptr) *type = stored_type;
  if (out != nullptr && out_size == nullptr) return ERROR_INVALID_PARAMETER;
  if (out_size == nullptr) return ERROR_SUCCESS;
  const auto size = static_cast<DWORD>(data.size());
  if (out == nullptr) {
    *out_size = size;
    return ERROR_SUCCESS;
  }
  // Six bytes of data and a 4-byte buffer set *out_size to 6 and copy nothing, so the caller can
  // retry with enough room. A null buffer gets the same size with ERROR_SUCCESS.
  if (*out_size < size) {
    *out_size = size;
    return ERROR_MORE_DATA;
  }
  if (size > 0) std::memcpy(out, data.data(), size);
  *out_size = size;
  return ERROR_SUCCESS;
}

// Copies a name into a character buffer of *size characters (NUL included);
// *size becomes the name's length without the NUL.
LSTATUS CopyName(std::u16string_view name, LPWSTR out, DWORD* size) {
  if (out == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
  // Equality fails too, because the NUL needs a place: "Text" needs a *size of at least 5, which
  // then becomes 4. On failure *size keeps its value, unlike the size in CopyOut.
  if (*size <= name.size()) return ERROR_MORE_DATA;
  std::copy(name.begin(), name.end(), out);
  out[name.size()] = 0;
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Deletes the key at `layer.path` + `parts` from the layer's hive.
// Returns ERROR_FILE_NOT_FOUND when it is not there.
LSTATUS DeleteInLayer(const KeyLayer& layer, const std::vector<std::u16string_view>& parts,
                      bool whole_tree) {
  // A layer holds only the key's own id, but DeleteKey also takes the parent's id and path, so the
  // walk starts again at the hive root. Layer paths are folded, which relies on FindChild matching
  // names whatever their stored case.
  std::vector<std::u16string_view> full;
  std::vector<std::u16string_view> base;
  if (!SplitKeyPath(layer.path, &base)) return ERROR_BADKEY;
  full = base;
  full.insert(full.end(), parts.begin(), parts.end());
  if (full.empty()) return ERROR_ACCESS_DENIED;
  return layer.hive->Write([&](Hive::Ops& ops) -> LSTATUS {
    std::int64_t parent = Hive::kRootId;
    std::u16string parent_path;
    // Stops one name short, at the parent: for SOFTWARE\A\B it ends at SOFTWARE\A, and B is looked
    // up after the loop.
    for (std::size_t i = 0; i + 1 < full.size(); ++i) {
      auto next = ops.FindChild(parent, full[i]);
      if (!next) return ERROR_FILE_NOT_FOUND;
      parent = *next;
      parent_path = ChildPath(parent_path, full[i]);
    }
    auto target = ops.FindChild(parent, full.back());
    if (!target) return ERROR_FILE_NOT_FOUND;
    // An entry at index 0 exists exactly when the key has subkeys. The test belongs in the same
    // write as the deletion, so that it still holds when the key goes.
    if (!whole_tree && ops.SubkeyAt(*target, 0)) return ERROR_ACCESS_DENIED;
    ops.DeleteKey(parent, parent_path, *target, ChildPath(parent_path, full.back()));
    return ERROR_SUCCESS;
  });
}

LSTATUS DeleteSubkey(HKEY key, LPCWSTR sub_key, bool whole_tree) {
  return Guard(ERROR_CANTWRITE, [&]() -> LSTATUS {
    auto& store = RegistryStore::Get();
    const KeyHandle* base = store.Find(key);
    if (base == nullptr) return ERROR_INVALID_HANDLE;
    std::vector<std::u16string_view> parts;
    if (!SplitKeyPath(Name(sub_key), &parts)) return ERROR_BAD_PATHNAME;
    if (parts.empty() && base->predefined()) return ERROR_ACCESS_DENIED;
    // This code remains only if no layer has the key. Deletion in one layer counts as success even
    // when another lacks the key; any other error ends the loop and is returned.
    LSTATUS result = ERROR_FILE_NOT_FOUND;
    for (const KeyLayer& layer : base->layers()) {
      LSTATUS r = DeleteInLayer(layer, parts, whole_tree);
      if (r != ERROR_FILE_NOT_FOUND) result = r;
      if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) break;
    }
    return result;
  });
}

}  // namespace
}  // namespace pellam

using pellam::Guard;
using pellam::Hive;
using pellam::KeyHandle;
using pellam::KeyLayer;
using pellam::RegistryStore;

LSTATUS RegOpenKeyEx(HKEY key, LPCWSTR sub_key, DWORD, REGSAM access, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return Guard(ERROR_CANTREAD, [&]() -> LSTATUS {
    auto& store = RegistryStore::Get();
    const KeyHandle* base = store.Find(key);
    if (base == nullptr) return ERROR_INVALID_HANDLE;
    std::vector<std::u16string_view> parts;
    if (!pellam::SplitKeyPath(pellam::Name(sub_key), &parts)) return ERROR_BAD_PATHNAME;
    auto layers = pellam::FindLayers(*base, parts);
    if (layers.empty()) return pellam::AnyExists(*base) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    *result = store.Adopt(std::make_unique<KeyHandle>(std::move(layers), access));
    return ERROR_SUCCESS;
  });
}

// Opens the key if any layer has it; otherwise creates it in the write layer, along with missing
// keys on the way. The right to create subkeys is needed only in the second case.
LSTATUS RegCreateKeyEx(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM access,
                       const SECURITY_ATTRIBUTES*, PHKEY result, DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return Guard(ERROR_CANTWRITE, [&]() -> LSTATUS {
    auto& store = RegistryStore::Get();
    const KeyHandle* base = store.Find(key);
    if (base == nullptr) return ERROR_INVALID_HANDLE;
    std::vector<std::u16string_view> parts;
    if (!pellam::SplitKeyPath(pellam::Name(sub_key), &parts)) return ERROR_BAD_PATHNAME;
    for (auto part : parts) {
      // Every part is checked before anything is written, so a bad last name leaves no new parents
      // behind.
      if (part.size() > pellam::kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    }
    auto layers = pellam::FindLayers(*base, parts);
    bool created = false;
    if (layers.empty()) {
      if (!base->Allows(KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      const KeyLayer& w = base->write_layer();
      LSTATUS status = w.hive->Write([&](Hive::Ops& ops) -> LSTATUS {
        if (!ops.KeyExists(w.id)) return ERROR_KEY_DELETED;
        KeyLayer layer{w.hive, w.id, w.path};
        for (auto part : parts) {
          auto child = ops.FindChild(layer.id, part);
          // Overwritten for each part, so it ends up describing the last one: for A\B with A
          // present and B missing it goes from false to true. The lookup is repeated here because
          // another process may have created keys since FindLayers.
          created = !child;
          if (!child) child = ops.InsertKey(layer.id, layer.path, part);
          layer.id = *child;
          layer.path = pellam::ChildPath(layer.path, part);
        }
        layers.push_back(std::move(layer));
        return ERROR_SUCCESS;
      });
      if (status != ERROR_SUCCESS) return status;
    }
    if (disposition != nullptr)
      *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = store.Adopt(std::make_unique<KeyHandle>(std::move(layers), access));
    return ERROR_SUCCESS;
  });
}

LSTATUS RegCloseKey(HKEY key) {
  return Guard(ERROR_INVALID_HANDLE, [&]() -> LSTATUS {
    return RegistryStore::Get().Close(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  });
}

LSTATUS RegQueryValueEx(HKEY key, LPCWSTR value_name, DWORD*, DWORD* type, BYTE* data,
                        DWORD* data_size) {
  return Guard(ERROR_CANTREAD, [&]() -> LSTATUS {
    const KeyHandle* k = RegistryStore::Get().Find(key);
    if (k == nullptr) return ERROR_INVALID_HANDLE;
    if (!k->Allows(KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    // The first layer that has the value decides, even when the data does not fit the buffer;
    // later layers are not consulted then.
    for (const KeyLayer& l : k->layers()) {
      auto value = l.hive->Read(
          [&](Hive::Ops& ops) { return ops.GetValue(l.id, pellam::Name(value_name)); });
      if (value) return pellam::CopyOut(value->type, value->data, type, data, data_size);
    }
    return pellam::AnyExists(*k) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  });
}

LSTATUS RegSetValueEx(HKEY key, LPCWSTR value_name, DWORD, DWORD type, const BYTE* data,
                      DWORD data_size) {
  if (data == nullptr && data_size != 0) return ERROR_INVALID_PARAMETER;
  if (pellam::Name(value_name).size() > pellam::kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  return Guard(ERROR_CANTWRITE, [&]() -> LSTATUS {
    const KeyHandle* k = RegistryStore::Get().Find(key);
    if (k == nullptr) return ERROR_INVALID_HANDLE;
    if (!k->Allows(KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    const KeyLayer& w = k->write_layer();
    return w.hive->Write([&](Hive::Ops& ops) -> LSTATUS {
      // The handle may outlive its key; without this test a value could be stored under an id that
      // no longer exists.
      if (!ops.KeyExists(w.id)) return ERROR_KEY_DELETED;
      ops.SetValue(w.id, w.path, pellam::Name(value_name), type, {data, data_size});
      return ERROR_SUCCESS;
    });
  });
}

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, DWORD* name_size, DWORD*,
                     LPWSTR class_name, DWORD* class_size, FILETIME* last_write_time) {
  return Guard(ERROR_CANTREAD, [&]() -> LSTATUS {
    const KeyHandle* k = RegistryStore::Get().Find(key);
    if (k == nullptr) return ERROR_INVALID_HANDLE;
    if (!k->Allows(KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    std::optional<pellam::RegSubkey> sub;
    if (k->layers().size() == 1) {
      const KeyLayer& l = k->layers().front();
      sub = l.hive->Read([&](Hive::Ops& ops) { return ops.SubkeyAt(l.id, index); });
    } else {
      // The merged list is built again for each call, so that an index skips names hidden by an
      // earlier layer. With a single layer the hive fetches just the one entry.
      auto all = pellam::MergedSubkeys(*k);
      if (index < all.size()) sub = std::move(all[index]);
    }
    if (!sub) return pellam::AnyExists(*k) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
    LSTATUS status = pellam::CopyName(sub->name, name, name_size);
    if (status != ERROR_SUCCESS) return status;
    // The class passed to RegCreateKeyEx is not kept, so keys report an empty one.
    if (class_name != nullptr && class_size != nullptr && *class_size > 0) class_name[0] = 0;
    if (class_size != nullptr) *class_size = 0;
    if (last_write_time != nullptr) *last_write_time = pellam::FileTimeFromTicks(sub->mtime);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValue(HKEY key, DWORD index, LPWSTR value_name, DWORD* value_name_size, DWORD*,
                     DWORD* type, BYTE* data, DWORD* data_size) {
  return Guard(ERROR_CANTREAD, [&]() -> LSTATUS {
    const KeyHandle* k = RegistryStore::Get().Find(key);
    if (k == nullptr) return ERROR_INVALID_HANDLE;
    if (!k->Allows(KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    std::optional<pellam::RegValue> value;
    if (k->layers().size() == 1) {
      const KeyLayer& l = k->layers().front();
      value = l.hive->Read([&](Hive::Ops& ops) { return ops.ValueAt(l.id, index); });
    } else {
      auto all = pellam::MergedValues(*k);
      if (index < all.size()) value = std::move(all[index]);
    }
    if (!value) return pellam::AnyExists(*k) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
    // The name's size is already overwritten when CopyOut then reports ERROR_MORE_DATA, so a
    // caller that retries must set both sizes again: for "Text" *value_name_size has become 4, and
    // 5 is needed.
    LSTATUS status = pellam::CopyName(value->name, value_name, value_name_size);
    if (status != ERROR_SUCCESS) return status;
    return pellam::CopyOut(value->type, value->data, type, data, data_size);
  });
}

LSTATUS RegDeleteValue(HKEY key, LPCWSTR value_name) {
  return Guard(ERROR_CANTWRITE, [&]() -> LSTATUS {
    const KeyHandle* k = RegistryStore::Get().Find(key);
    if (k == nullptr) return ERROR_INVALID_HANDLE;
    if (!k->Allows(KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    LSTATUS result = ERROR_FILE_NOT_FOUND;
    // Deletes from all layers, because a value left in a later one would become visible once the
    // first is gone. Finding it in one layer is enough for success.
    for (const KeyLayer& l : k->layers()) {
      bool deleted = l.hive->Write(
          [&](Hive::Ops& ops) { return ops.DeleteValue(l.id, l.path, pellam::Name(value_name)); });
      if (deleted) result = ERROR_SUCCESS;
    }
    return result;
  });
}

LSTATUS RegDeleteKey(HKEY key, LPCWSTR sub_key) {
  if (sub_key == nullptr) return ERROR_INVALID_PARAMETER;
  return pellam::DeleteSubkey(key, sub_key, false);
}

LSTATUS RegDeleteTree(HKEY key, LPCWSTR sub_key) {
  // With a name the key itself goes too; with null only its contents are removed and the key
  // stays, which also works for predefined keys.
  if (sub_key != nullptr) return pellam::DeleteSubkey(key, sub_key, true);
  return Guard(ERROR_CANTWRITE, [&]() -> LSTATUS {
    const KeyHandle* k = RegistryStore::Get().Find(key);
    if (k == nullptr) return ERROR_INVALID_HANDLE;
    if (!pellam::AnyExists(*k)) return ERROR_KEY_DELETED;
    for (const KeyLayer& l : k->layers()) {
      l.hive->Write([&](Hive::Ops& ops) {
        if (ops.KeyExists(l.id)) ops.DeleteContents(l.id, l.path);
      });
    }
    return ERROR_SUCCESS;
  });
}

LSTATUS RegQueryInfoKey(HKEY key, LPWSTR class_name, DWORD* class_size, DWORD*, DWORD* sub_keys,
                        DWORD* max_sub_key_size, DWORD* max_class_size, DWORD* values,
                        DWORD* max_value_name_size, DWORD* max_value_size,
                        DWORD* security_descriptor_size, FILETIME* last_write_time) {
  return Guard(ERROR_CANTREAD, [&]() -> LSTATUS {
    const KeyHandle* k = RegistryStore::Get().Find(key);
    if (k == nullptr) return ERROR_INVALID_HANDLE;
    if (!k->Allows(KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (!pellam::AnyExists(*k)) return ERROR_KEY_DELETED;
    // Counts come from the same merged lists as the enumeration, so they match the number of
    // indexes that RegEnumKeyEx and RegEnumValue accept.
    auto subs = pellam::MergedSubkeys(*k);
    auto vals = pellam::MergedValues(*k);
    std::int64_t mtime = 0;
    for (const KeyLayer& l : k->layers()) {
      mtime = std::max(mtime, l.hive->Read([&](Hive::Ops& ops) { return ops.KeyTime(l.id); }));
    }
    auto set = [](DWORD* out, std::size_t v) {
      if (out != nullptr) *out = static_cast<DWORD>(v);
    };
    if (class_name != nullptr && class_size != nullptr && *class_size > 0) class_name[0] = 0;
    set(class_size, 0);
    set(max_class_size, 0);
    set(security_descriptor_size, 0);
    set(sub_keys, subs.size());
    set(values, vals.size());
    // Name maxima are in characters without the NUL, so a buffer needs one more; the data maximum
    // is in bytes. Without entries they stay 0.
    std::size_t max_sub = 0, max_name = 0, max_data = 0;
    for (const auto& s : subs) max_sub = std::max(max_sub, s.name.size());
    for (const auto& v : vals) {
      max_name = std::max(max_name, v.name.size());
      max_data = std::max(max_data, v.data.size());
    }
    set(max_sub_key_size, max_sub);
    set(max_value_name_size, max_name);
    set(max_value_size, max_data);
    if (last_write_time != nullptr) *last_write_time = pellam::FileTimeFromTicks(mtime);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegNotifyChangeKeyValue(HKEY key, BOOL watch_subtree, DWORD filter, HANDLE event,
                                BOOL asynchronous) {
  return Guard(ERROR_CANTREAD, [&]() -> LSTATUS {
    auto& store = RegistryStore::Get();
    const KeyHandle* k = store.Find(key);
    if (k == nullptr) return ERROR_INVALID_HANDLE;
    if (!k->Allows(KEY_NOTIFY)) return ERROR_ACCESS_DENIED;
    if (asynchronous && event == nullptr) return ERROR_INVALID_PARAMETER;
    std::optional<pellam::Event> own;
    if (!asynchronous) {
      // The synchronous form waits on its own event and ignores the caller's.
      own.emplace(pellam::Event::Kind::kManual);
      event = own->get();
    }
    pellam::ObjectRef target = pellam::ObjectFromHandle(event);
    if (target == nullptr) return ERROR_INVALID_HANDLE;
    std::vector<pellam::WatchedKey> keys;
    // Watches name keys by hive and path rather than by id, one per layer, so both hives are
    // covered for a merged key.
    for (const KeyLayer& l : k->layers()) keys.push_back({l.hive, l.path});
    store.watcher().Add(key, keys, watch_subtree != FALSE, filter, std::move(target));
    // The watch is added before the wait, and the event is manual-reset, so a change that arrives
    // in between leaves it set and is not lost.
    if (own) own->Wait(INFINITE);
    return ERROR_SUCCESS;
  });
}
