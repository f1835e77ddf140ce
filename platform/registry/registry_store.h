// The process's view of the registry behind the HKEY calls: both hives, the
// handle table and the change watcher. Internal to platform/registry.
//
// RegistryStore::Get opens the hives under SuiteRegistryFolder on first use
// and lives until the process ends. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/registry/change_watcher.h"
#include "platform/registry/hive.h"
#include "platform/registry/registry.h"

namespace pellam {

// A key as seen in one hive: its id and its folded path from the hive root.
struct KeyLayer {
  Hive* hive = nullptr;
  std::int64_t id = 0;
  std::u16string path;
};

// What an HKEY stands for: the key in each hive it is seen in, per-user first.
// A key of HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE has one layer; a key of
// HKEY_CLASSES_ROOT one or two. Writes go to the last layer.
class KeyHandle final : public HKEY__ {
 public:
  KeyHandle(std::vector<KeyLayer> layers, REGSAM access, bool predefined = false)
      : layers_(std::move(layers)), access_(access), predefined_(predefined) {}

  const std::vector<KeyLayer>& layers() const { return layers_; }
  const KeyLayer& write_layer() const { return layers_.back(); }
  bool Allows(REGSAM right) const { return (access_ & right) == right; }
  bool predefined() const { return predefined_; }

 private:
  std::vector<KeyLayer> layers_;
  REGSAM access_;
  bool predefined_;
};

class RegistryStore {
 public:
  // Throws when a hive cannot be opened.
  static RegistryStore& Get();

  Hive& user() { return user_; }
  Hive& machine() { return machine_; }
  ChangeWatcher& watcher() { return watcher_; }

  // The key behind a predefined or open handle; null for an unknown handle.
  const KeyHandle* Find(HKEY key);
  HKEY Adopt(std::unique_ptr<KeyHandle> key);
  // False for an unknown or predefined handle.
  bool Close(HKEY key);

 private:
  RegistryStore();

  Hive user_;
  Hive machine_;
  ChangeWatcher watcher_;
  std::unique_ptr<KeyHandle> classes_root_, current_user_, local_machine_;
  std::mutex mutex_;
  std::unordered_set<const HKEY__*> open_;
};

// Applies again the imports that processes died in the middle of (see
// ImportJournal); run once per process, by RegistryStore::Get.
void FinishInterruptedImports();

// Splits "A\B\C" into its parts; a single trailing separator is allowed.
// False for a leading or doubled separator.
bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string_view>* parts);
// parent + "\" + folded child (no separator after an empty parent).
std::u16string ChildPath(std::u16string_view parent, std::u16string_view child);

}  // namespace pellam
