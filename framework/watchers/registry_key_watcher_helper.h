// RegistryKeyWatcherHelper: a registry watch that its owner switches on and
// off, remembering that a change was seen until the owner takes the flag.
// A subclass says which key is watched and how the owner is woken.
//
// Threading: Enable and TakeChanged on the owner's thread; Notify and
// WatchFailed arrive on the watch thread and only set atomics before the
// subclass wakes the owner. Not guaranteed: one wake-up per change.
#pragma once

#include <atomic>

#include "framework/watchers/registry_key_watcher.h"

namespace pellam::framework {

class RegistryKeyWatcherHelper : public RegistryKeyWatcher::Notifier {
 public:
  // Starts or stops the watch; false, with the state unchanged, when the
  // watch cannot be started.
  bool Enable(bool enable);
  bool enabled() const { return enabled_; }

  // Whether a change was seen since the last call; clears the flag.
  bool TakeChanged() { return changed_.exchange(false); }
  // The failure that ended the watch; S_OK while it runs.
  HRESULT failure() const { return failure_.load(); }

  void Notify() override;
  void WatchFailed(HRESULT hr) override;

 protected:
  // A new watch whose notifier is this object.
  virtual RegistryKeyWatcher MakeWatcher() = 0;
  // Tells the owner (watch thread) that changed() or failure() moved.
  virtual void WakeOwner() = 0;
  // Stops the watch; subclasses call it first in their destructors, so that
  // no notification reaches a half-destroyed object.
  void StopWatching() { watcher_ = RegistryKeyWatcher(); }

 private:
  RegistryKeyWatcher watcher_;
  bool enabled_ = false;
  std::atomic<bool> changed_{false};
  std::atomic<HRESULT> failure_{S_OK};
};

}  // namespace pellam::framework
