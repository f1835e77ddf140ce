// RegistryKeyWatcher: watches one registry key (optionally with its whole
// subtree) on a thread of its own and tells a notifier after every change,
// whichever process made it. Each renewal opens the key by its path again,
// so a key deleted and made again is still watched; when the key is gone or
// the watch cannot be renewed, the notifier hears WatchFailed and the thread
// ends.
//
// Threading: the notifier is called on the watch thread; it must not destroy
// or reassign the watcher that calls it. Construction, assignment and
// destruction happen on the owner's thread; destruction waits for the watch
// thread to end. Not guaranteed: one Notify per change; changes close
// together may be told once.
#pragma once

#include <memory>
#include <string>

#include "platform/base/hresult.h"
#include "platform/registry/registry.h"

namespace pellam::framework {

class RegistryKeyWatcher {
 public:
  class Notifier {
   public:
    virtual ~Notifier() = default;
    // A change was seen (watch thread).
    virtual void Notify() = 0;
    // The watch ended for good with `hr` (watch thread).
    virtual void WatchFailed(HRESULT hr) = 0;
  };

  // An empty watcher.
  RegistryKeyWatcher();
  // Watches root\path for changes of a kind in `filter`
  // (REG_NOTIFY_CHANGE_NAME, REG_NOTIFY_CHANGE_LAST_SET). Raises
  // HresultException(E_FAIL) when the key cannot be opened or the thread
  // cannot be started; nothing is left running then.
  RegistryKeyWatcher(Notifier* notifier, HKEY root, std::u16string path, bool subtree,
                     DWORD filter);
  RegistryKeyWatcher(RegistryKeyWatcher&& other) noexcept;
  // Stops this watcher's watch and takes over the other's.
  RegistryKeyWatcher& operator=(RegistryKeyWatcher&& other) noexcept;
  ~RegistryKeyWatcher();

  bool watching() const { return watch_ != nullptr; }

 private:
  struct Watch;
  void Stop() noexcept;

  std::unique_ptr<Watch> watch_;
};

}  // namespace pellam::framework
