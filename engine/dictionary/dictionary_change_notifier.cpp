/*
 * Carries a dictionary change to the watchers of all the lists entered in one process-wide
 * registry. A list joins through Enter and drops out through Leave, and Notify gathers the
 * watchers under the registry's lock but calls them after releasing it.
 */
#include "engine/dictionary/dictionary_change_notifier.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "interfaces/dictionary_browsing.h"
#include "platform/com/bstr.h"

namespace pellam::engine::dictionary {

namespace {

// The pointers are not owned, so a list must leave before it is destroyed.
struct ListedWatchers {
  std::mutex lock;
  std::vector<DictionaryWatcherList*> lists;
};

ListedWatchers& Listed() {
  static ListedWatchers listed;
  return listed;
}

}  // namespace

void DictionaryChangeNotifier::Enter(DictionaryWatcherList& watchers) {
  ListedWatchers& listed = Listed();
  std::lock_guard guard(listed.lock);
  listed.lists.push_back(&watchers);
}

void DictionaryChangeNotifier::Leave(DictionaryWatcherList& watchers) {
  ListedWatchers& listed = Listed();
  std::lock_guard guard(listed.lock);
  // Removes one occurrence; a list that was never entered is ignored.
  const auto found = std::find(listed.lists.begin(), listed.lists.end(), &watchers);
  if (found != listed.lists.end()) listed.lists.erase(found);
}

HRESULT DictionaryChangeNotifier::Notify(std::u16string_view dictionary, IDispatch* old_entry,
                                         IDispatch* new_entry) {
  // These references keep the watchers alive once the lock is released, so one removed meanwhile
  // may still be called.
  std::vector<ComPtr<IDispatch>> watchers;
  {
    ListedWatchers& listed = Listed();
    std::lock_guard guard(listed.lock);
    for (DictionaryWatcherList* list : listed.lists) list->CopyTo(watchers);
  }
  const Bstr name(dictionary);
  for (const ComPtr<IDispatch>& watcher : watchers) {
    if (!watcher) continue;
    ComPtr<IDictionaryChangeWatcher> face;
    if (FAILED(watcher->QueryInterface(IID_IDictionaryChangeWatcher,
                                       reinterpret_cast<void**>(face.GetAddressOf())))) {
      continue;
    }
    const HRESULT hr = face->DictionaryChangeEvent(name.Get(), old_entry, new_entry);
    // Any result but S_OK, even S_FALSE, ends the round: if the second of three watchers answers
    // S_FALSE, the third hears nothing.
    if (hr != S_OK) return hr;
  }
  return S_OK;
}

}  // namespace pellam::engine::dictionary
