// FolderWatcher: watches a folder tree (subfolders made later included) for
// files and folders created, deleted or renamed whose extension is one of a
// list, and posts a message to the owner's thread once for each batch of
// changes read together. Matching is on the last path element's extension,
// from its last dot, ignoring case; a name without a dot matches ".". While
// paused, changes are read and dropped, not queued; resuming first reads and
// drops every change made before it, so that an owner's own changes, made
// while paused, are never told.
//
// When the watched folder itself goes away, or the watch cannot be read,
// the watcher ends its thread and reports: failed() turns true and the
// message is posted once more. Destruction wakes the blocked read and joins
// the thread, which touches nothing afterwards.
//
// Threading: construct, pause and destroy on the owner's thread; the watch
// thread only posts. Not guaranteed: which batch a change falls into, so a
// burst may be told more than once when it spans two reads.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/sys/message_queue.h"

namespace pellam::framework {

class FolderWatcher {
 public:
  // Starts watching; failed() is true at once when the folder cannot be
  // watched. `extensions` carry their dot (".dic"; "." for none).
  FolderWatcher(const std::filesystem::path& folder, DWORD owner_thread, UINT message,
                std::vector<std::u16string> extensions);
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;
  ~FolderWatcher();

  void SetPaused(bool paused);
  bool failed() const { return failed_; }

 private:
  void Run();
  // Reads one batch of queued events and keeps the folder list current;
  // false when none was queued. Sets `matched` and `root_gone`. Holds
  // reading_ while called.
  bool ReadBatch(bool& matched, bool& root_gone);
  // Watches `folder` and every folder below it; false when `folder` itself
  // cannot be watched.
  bool AddTree(const std::filesystem::path& folder);
  bool Matches(std::u16string_view name) const;
  void Post() const;
  void Fail();

  const DWORD owner_thread_;
  const UINT message_;
  std::vector<std::u16string> extensions_;  // upper case
  std::atomic<bool> paused_{false};
  std::atomic<bool> failed_{false};
  UniqueFd inotify_;
  UniqueFd wake_;  // eventfd: stop
  int root_watch_ = -1;
  std::vector<std::pair<int, std::filesystem::path>> folders_;  // under reading_ after start
  std::mutex reading_;  // one reader of the events at a time
  std::thread thread_;
};

}  // namespace pellam::framework
