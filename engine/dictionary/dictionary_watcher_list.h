// DictionaryWatcherList: the change watchers one browsing object holds, in
// the order they were added, each once, each with a reference; a null
// watcher is kept like any other. Changed and read under its own lock, from
// any thread; watchers are released outside it.
#pragma once

#include <mutex>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::engine::dictionary {

class DictionaryWatcherList {
 public:
  DictionaryWatcherList() = default;
  DictionaryWatcherList(const DictionaryWatcherList&) = delete;
  DictionaryWatcherList& operator=(const DictionaryWatcherList&) = delete;

  // Appends `watcher` unless it is listed already.
  void Add(IDispatch* watcher);
  // Drops the first entry equal to `watcher`, if any.
  void Remove(IDispatch* watcher);
  // Appends the listed watchers to `out`, with new references.
  void CopyTo(std::vector<ComPtr<IDispatch>>& out);

 private:
  std::mutex lock_;
  std::vector<ComPtr<IDispatch>> watchers_;
};

}  // namespace pellam::engine::dictionary
