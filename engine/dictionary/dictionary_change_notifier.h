// DictionaryChangeNotifier: the process-wide list of every live browsing
// object's watchers, through which a change to a user dictionary reaches
// every watcher of every browsing object, whatever style it was made for.
// The list is changed and read under its own lock; a notification copies
// the watchers under the locks and calls them after leaving every lock, so
// a watcher (often in another process) may call back into the server.
#pragma once

#include <string_view>

#include "engine/dictionary/dictionary_watcher_list.h"

namespace pellam::engine::dictionary {

class DictionaryChangeNotifier {
 public:
  // Enters and leaves a browsing object's watchers; a list must leave
  // before it is destroyed.
  static void Enter(DictionaryWatcherList& watchers);
  static void Leave(DictionaryWatcherList& watchers);

  // Calls DictionaryChangeEvent of every watcher that answers
  // IDictionaryChangeWatcher, object by object in the order they were made
  // and watcher by watcher in the order they were added. The first answer
  // other than S_OK ends the notification and is returned.
  static HRESULT Notify(std::u16string_view dictionary, IDispatch* old_entry, IDispatch* new_entry);
};

}  // namespace pellam::engine::dictionary
