/*
 * Keeps watchers in a vector guarded by one mutex; Add and Remove compare interface pointers, and
 * CopyTo hands out references usable after the lock is left.
 */
#include "engine/dictionary/dictionary_watcher_list.h"

#include <algorithm>

namespace pellam::engine::dictionary {

void DictionaryWatcherList::Add(IDispatch* watcher) {
  // Declared before the guard, so a duplicate's extra reference is released after unlocking.
  ComPtr<IDispatch> held(watcher);
  std::lock_guard guard(lock_);
  if (std::find(watchers_.begin(), watchers_.end(), held) == watchers_.end()) {
    watchers_.push_back(std::move(held));
  }
}

void DictionaryWatcherList::Remove(IDispatch* watcher) {
  ComPtr<IDispatch> removed;
  std::lock_guard guard(lock_);
  const auto found =
      std::find_if(watchers_.begin(), watchers_.end(),
                   [&](const ComPtr<IDispatch>& held) { return held.Get() == watcher; });
  if (found == watchers_.end()) return;
  // The swap leaves a null slot, so erasing it releases nothing under the lock.
  removed.Swap(*found);
  watchers_.erase(found);
  // `removed` lets go of the watcher after the lock: it may be remote.
}

void DictionaryWatcherList::CopyTo(std::vector<ComPtr<IDispatch>>& out) {
  std::lock_guard guard(lock_);
  out.insert(out.end(), watchers_.begin(), watchers_.end());
}

}  // namespace pellam::engine::dictionary
