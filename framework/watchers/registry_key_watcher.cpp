#include "framework/watchers/registry_key_watcher.h"

#include <system_error>
#include <thread>

#include "platform/base/hresult_exception.h"
#include "platform/base/last_error.h"
#include "platform/registry/reg_key.h"
#include "platform/sys/event.h"

namespace pellam::framework {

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

  // Asks for the next change at the path; false, after telling the
  // notifier, when the key is gone or the request fails.
  bool Request();
  void Run();
};

bool RegistryKeyWatcher::Watch::Request() {
  // The key is opened again by its path each time: a handle to a key that
  // was deleted would wait for changes that can no longer come, while a key
  // made again at the path is watched anew.
  LSTATUS status = ERROR_SUCCESS;
  std::optional<RegKey> reopened = RegKey::Open(root, path, KEY_READ, &status);
  if (reopened) {
    key = std::move(*reopened);
    status = RegNotifyChangeKeyValue(key.get(), subtree, filter, change.get(), TRUE);
    if (status == ERROR_SUCCESS) return true;
  }
  notifier->WatchFailed(HRESULT_FROM_WIN32(status));
  return false;
}

void RegistryKeyWatcher::Watch::Run() {
  for (;;) {
    const HANDLE handles[] = {change.get(), stop.get()};
    const DWORD waited = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (waited == WAIT_OBJECT_0 + 1) return;
    if (waited != WAIT_OBJECT_0) {
      notifier->WatchFailed(HRESULT_FROM_WIN32(GetLastError()));
      return;
    }
    // Renewed before the notifier runs, so that changes it causes or races
    // with are seen.
    const bool renewed = Request();
    notifier->Notify();
    if (!renewed) return;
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
  // The first request is made here, so that every change after the
  // constructor returns is seen.
  if (RegNotifyChangeKeyValue(watch->key.get(), watch->subtree, watch->filter, watch->change.get(),
                              TRUE) != ERROR_SUCCESS) {
    throw HresultException(E_FAIL);
  }
  try {
    watch->thread = std::thread([w = watch.get()] { w->Run(); });
  } catch (const std::system_error&) {
    throw HresultException(E_FAIL);
  }
  watch_ = std::move(watch);
}

RegistryKeyWatcher::RegistryKeyWatcher(RegistryKeyWatcher&& other) noexcept
    : watch_(std::move(other.watch_)) {}

RegistryKeyWatcher& RegistryKeyWatcher::operator=(RegistryKeyWatcher&& other) noexcept {
  if (this != &other) {
    Stop();
    watch_ = std::move(other.watch_);
  }
  return *this;
}

RegistryKeyWatcher::~RegistryKeyWatcher() {
  Stop();
}

void RegistryKeyWatcher::Stop() noexcept {
  if (!watch_) return;
  watch_->stop.Set();
  watch_->thread.join();
  watch_.reset();
}

}  // namespace pellam::framework
