/*
 * Runs one background thread per watched registry key and tells a Notifier about each change it
 * sees. The thread arms a notification, waits for a change or a stop request, and arms again after
 * a change. Stop ends the thread and is shared by the destructor and move assignment. Notifier
 * calls arrive on the watch thread, so the Notifier must outlive the watch.
 */
#include "framework/registry_key_watcher.h"

#include <system_error>
#include <thread>

#include "platform/base/hresult_exception.h"
#include "platform/base/last_error.h"
#include "platform/registry/reg_key.h"
#include "platform/sys/event.h"

namespace pellam {

// The thread holds a raw pointer to this object. It lives on the heap so that moving a
// RegistryKeyWatcher leaves its address unchanged.
struct RegistryKeyWatcher::Watch {
  Notifier* notifier = nullptr;
  HKEY root = nullptr;
  std::u16string path;
  bool subtree = false;
  DWORD filter = 0;
  RegKey key;
  Event change{Event::Kind::kAuto};
  Event stop{Event::Kind::kManual};
  std::thread thread;

  void Run();
};

void RegistryKeyWatcher::Watch::Run() {
  for (;;) {
    // A registration signals only once, so each pass must arm again. TRUE makes the call return at
    // once and signal the event later, which lets the wait below also see stop.
    LSTATUS status = RegNotifyChangeKeyValue(key.get(), subtree, filter, change.get(), TRUE);
    if (status != ERROR_SUCCESS) {
      // The key went away under the watch: watch it again where it now is.
      std::optional<RegKey> reopened = RegKey::Open(root, path, KEY_READ, &status);
      if (!reopened) {
        notifier->WatchFailed(HRESULT_FROM_WIN32(status));
        return;
      }
      key = std::move(*reopened);
      continue;
    }
    const HANDLE handles[] = {change.get(), stop.get()};
    const DWORD waited = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    // When both events are set, the lower index wins: the change is reported first. Since stop is
    // a manual event it stays set and ends the next wait.
    if (waited == WAIT_OBJECT_0) {
      notifier->Notify();
    } else if (waited == WAIT_OBJECT_0 + 1) {
      return;
    } else {
      notifier->WatchFailed(HRESULT_FROM_WIN32(GetLastError()));
      return;
    }
  }
}

RegistryKeyWatcher::RegistryKeyWatcher() = default;

RegistryKeyWatcher::RegistryKeyWatcher(Notifier* notifier, HKEY root, std::u16string path,
                                       bool subtree, DWORD filter) {
  auto watch = std::make_unique<Watch>();
  watch->notifier = notifier;
  watch->root = root;
  watch->path = std::move(path);
  watch->subtree = subtree;
  watch->filter = filter;
  std::optional<RegKey> key = RegKey::Open(root, watch->path, KEY_READ);
  if (!key) throw HresultException(E_FAIL);
  watch->key = std::move(*key);
  try {
    watch->thread = std::thread([w = watch.get()] { w->Run(); });
  } catch (const std::system_error&) {
    throw HresultException(E_FAIL);
  }
  // Stored only once the thread runs, so Stop can join whenever watch_ is set.
  watch_ = std::move(watch);
}

RegistryKeyWatcher::RegistryKeyWatcher(RegistryKeyWatcher&& other) noexcept
    : watch_(std::move(other.watch_)) {}

RegistryKeyWatcher& RegistryKeyWatcher::operator=(RegistryKeyWatcher&& other) noexcept {
  if (this != &other) {
    // The old thread must end first: destroying a std::thread that is still joinable terminates
    // the program.
    Stop();
    watch_ = std::move(other.watch_);
  }
  return *this;
}

RegistryKeyWatcher::~RegistryKeyWatcher() { Stop(); }

// The order matters: signal, join, then free, because the thread uses the Watch until it returns.
// A thread cannot join itself, so this must not be called from a Notifier callback. Repeated calls
// and moved-from watchers do nothing.
void RegistryKeyWatcher::Stop() noexcept {
  if (!watch_) return;
  watch_->stop.Set();
  watch_->thread.join();
  watch_.reset();
}

}  // namespace pellam
