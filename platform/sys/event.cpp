/*
 * Implements manual and automatic reset events on an eventfd, which a waiter can poll. CreateEvent
 * makes the descriptor and wraps it in an EventObject behind a handle; SetEvent and ResetEvent
 * find the object again from the handle. The Event class sits on top of these calls and turns a
 * failed creation into an exception.
 */
#include "platform/sys/event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

#include "platform/base/last_error.h"
#include "platform/base/win_error.h"

namespace pellam {

// The eventfd counter is 1 exactly while the event is signalled. Owns `fd`,
// an eventfd.
class EventObject : public KernelObject {
 public:
  EventObject(int fd, bool manual, bool signalled) : manual_(manual), fd_(fd) {
    if (signalled) Set();
  }
  ~EventObject() override { ::close(fd_); }

  int WaitFd() const override { return fd_; }
  bool TryAcquire() override {
    std::lock_guard lock(mutex_);
    if (!signalled_) return false;
    // An automatic event is used up by the one acquirer. Check and clear share one lock, so two
    // threads cannot both take the same signal.
    if (!manual_) Clear();
    return true;
  }
  void Unacquire() override {
    // Gives back the signal TryAcquire consumed; a manual event never lost it.
    if (!manual_) Set();
  }

  void Set() {
    std::lock_guard lock(mutex_);
    // Setting twice must not write twice, or the counter would reach 2.
    if (signalled_) return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
    signalled_ = true;
  }
  void Reset() {
    std::lock_guard lock(mutex_);
    if (signalled_) Clear();
  }

 private:
  // The caller holds the mutex, which is not recursive. One read takes the counter back to 0.
  void Clear() {
    std::uint64_t value = 0;
    [[maybe_unused]] auto n = ::read(fd_, &value, sizeof value);
    signalled_ = false;
  }

  const bool manual_;
  const int fd_;
  std::mutex mutex_;
  bool signalled_ = false;
};

namespace {
template <typename F>
BOOL WithEvent(HANDLE handle, F&& f) {
  ObjectRef ref = ObjectFromHandle(handle);
  // The cast also gives null for an object of another kind, which is then reported as an invalid
  // handle.
  auto* event = dynamic_cast<EventObject*>(ref.get());
  if (event == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  f(*event);
  return TRUE;
}
}  // namespace

void SignalEventObject(KernelObject& object) {
  if (auto* e = dynamic_cast<EventObject*>(&object)) e->Set();
}

Event::Event(Kind kind, bool signalled)
    : handle_(CreateEvent(nullptr, kind == Kind::kManual, signalled, nullptr)) {
  if (handle_) return;
  const DWORD error = GetLastError();
  // HRESULT_FROM_WIN32 of ERROR_SUCCESS would be S_OK, so E_FAIL stands in when no error was set.
  throw CreateEventException(error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error));
}

void Event::Set() const {
  SetEvent(handle_.get());
}
void Event::Reset() const {
  ResetEvent(handle_.get());
}
bool Event::Wait(DWORD timeout_ms) const {
  // A timeout and a failed wait both give false.
  return WaitForSingleObject(handle_.get(), timeout_ms) == WAIT_OBJECT_0;
}

}  // namespace pellam

HANDLE CreateEvent(const SECURITY_ATTRIBUTES*, BOOL manual_reset, BOOL initial_state,
                   LPCWSTR name) {
  // Only unnamed events are supported; an empty name counts as none.
  if (name != nullptr && name[0] != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // Without a descriptor no object is made: the failure is told by the last
  // error alone, with no exception on the way.
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  std::unique_ptr<pellam::EventObject> event;
  try {
    event = std::make_unique<pellam::EventObject>(fd, manual_reset != FALSE, initial_state != FALSE);
  } catch (...) {
    ::close(fd);
    // No EventObject owns the descriptor yet at this point, so it is closed by hand before the
    // exception goes on.
    throw;
  }
  return pellam::MakeHandle(event.release());
}

BOOL SetEvent(HANDLE event) {
  return pellam::WithEvent(event, [](pellam::EventObject& e) { e.Set(); });
}

BOOL ResetEvent(HANDLE event) {
  return pellam::WithEvent(event, [](pellam::EventObject& e) { e.Reset(); });
}
