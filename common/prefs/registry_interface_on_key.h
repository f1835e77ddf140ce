// RegistryInterfaceOnKey: typed access to a key that is already open. The
// holder keeps the key from construction to destruction and closes it then,
// unless it was detached; CommonPrefsFile and TranslationEnginePrefsFile open
// the two shared per-user keys this way.
//
// One thread at a time. Not guaranteed: the key still exists; accesses to a
// deleted key fail.
#pragma once

#include "common/prefs/registry_interface.h"

namespace pellam {

class RegistryInterfaceOnKey : public RegistryInterface {
 public:
  explicit RegistryInterfaceOnKey(RegKey key) : key_(std::move(key)) {}

  // Lends the held key to one access; CloseKey takes it back.
  RegKey OpenKey() override { return std::move(key_); }
  void CloseKey(RegKey key) override { key_ = std::move(key); }

  // The held key, for calls that need its handle; null when empty.
  HKEY key() const { return key_.get(); }
  // Gives the key back to the caller, leaving the holder empty.
  RegKey Detach() { return std::move(key_); }

 private:
  RegKey key_;
};

}  // namespace pellam
