/*
 * Swaps a registry watch in or out for its owner and hands the watch thread's news over through
 * atomics.
 */
#include "framework/watchers/registry_key_watcher_helper.h"

#include "platform/com/com_guard.h"

namespace pellam::framework {

bool RegistryKeyWatcherHelper::Enable(bool enable) {
  if (enable == enabled_) return true;
  try {
    // A throw from MakeWatcher comes before the assignment, so the old watcher stays.
    watcher_ = enable ? MakeWatcher() : RegistryKeyWatcher();
  } catch (...) {
    return false;
  }
  failure_ = S_OK;
  enabled_ = enable;
  return true;
}

void RegistryKeyWatcherHelper::Notify() {
  changed_ = true;
  WakeOwner();
}

void RegistryKeyWatcherHelper::WatchFailed(HRESULT hr) {
  failure_ = hr;
  WakeOwner();
}

}  // namespace pellam::framework
