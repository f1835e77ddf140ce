// SharedEngineOptionsWatcher: watches the per-user key of every engine's
// translation styles ("CommonPreferences\Translation Engine" and all below
// it) so that a style saved by one program shows up in another. Each change
// sets the changed flag and posts the idle-kick message to the owner's
// thread, whose message loop then runs its idle work and takes the flag; a
// failed watch posts it too, with failure() set.
//
// Threading: as RegistryKeyWatcherHelper; the owner thread must read its
// message queue. Nothing is posted before SetOwnerThread.
#pragma once

#include <atomic>

#include "framework/watchers/registry_key_watcher_helper.h"
#include "platform/sys/message_queue.h"

namespace pellam::framework {

class SharedEngineOptionsWatcher final : public RegistryKeyWatcherHelper {
 public:
  // The message loop's idle-kick message.
  static constexpr UINT kIdleKickMessage = 0x036A;

  SharedEngineOptionsWatcher() = default;
  ~SharedEngineOptionsWatcher() override { StopWatching(); }

  void SetOwnerThread(DWORD thread_id) { owner_thread_ = thread_id; }

 protected:
  RegistryKeyWatcher MakeWatcher() override;
  void WakeOwner() override;

 private:
  std::atomic<DWORD> owner_thread_{0};
};

}  // namespace pellam::framework
