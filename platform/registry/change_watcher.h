// Fires registry watches when a key changes, whichever process changed it.
//
// One thread per process, started with the first watch: it sleeps on inotify
// (each hive's notify file is written after every commit) with a slow
// PRAGMA data_version poll as a safety net, then reads each watched hive's
// change log past the watch's starting point. A watch fires once: its event
// is signalled and the watch is dropped. Any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/hive.h"
#include "platform/sys/handle.h"

namespace pellam {

struct WatchedKey {
  Hive* hive = nullptr;
  std::u16string path;  // folded, hive-relative
};

class ChangeWatcher {
 public:
  ChangeWatcher() = default;
  ChangeWatcher(const ChangeWatcher&) = delete;
  ChangeWatcher& operator=(const ChangeWatcher&) = delete;
  ~ChangeWatcher();

  // Signals `event` after the next change at the keys (or below them, with
  // `subtree`) of a kind in `filter` (REG_NOTIFY_CHANGE_NAME, _LAST_SET), or
  // when a key is deleted. `owner` groups the watches of one HKEY.
  void Add(const void* owner, const std::vector<WatchedKey>& keys, bool subtree, DWORD filter,
           ObjectRef event);
  // Fires and drops every watch of `owner` (its handle is being closed).
  void CloseOwner(const void* owner);

 private:
  // One watched key; the keys of one Add share a group and fire together.
  struct Watch {
    std::uint64_t group;
    const void* owner;
    Hive* hive;
    std::u16string path;
    std::int64_t start;  // last change-log sequence seen when the watch began
    bool subtree;
    DWORD filter;
    std::shared_ptr<ObjectRef> event;
  };
  void Run();
  void Check(Hive& hive);
  // Signals the groups and drops their watches; mutex_ held.
  void FireLocked(const std::vector<std::uint64_t>& groups);

  std::mutex mutex_;
  std::vector<Watch> watches_;
  std::uint64_t next_group_ = 1;
  int wake_fd_ = -1;  // eventfd: stop
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace pellam
