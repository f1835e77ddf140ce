// Kernel-object handles: the reference-counted objects behind HANDLE values
// (events, threads, processes, named mutexes), closing them, and waiting for
// them to be signalled.
//
// A waitable object exposes a file descriptor that polls readable while it
// may be signalled, and an attempt to take the signal (which resets an
// auto-reset event). WaitForObjects is the one wait loop; a caller that must
// also watch another descriptor (an apartment's queue) passes it as
// `extra_fd`. Any thread. A HANDLE must not be closed while another thread
// still uses it; closing an unknown handle fails with ERROR_INVALID_HANDLE.
#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <utility>

#include "platform/base/win_types.h"

using HANDLE = void*;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  void* lpSecurityDescriptor;
  BOOL bInheritHandle;
};

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
// WAIT_TIMEOUT (258) is in win_error.h.

namespace pellam {

class KernelObject {
 public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;

  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // Waitable objects override both; -1 means "cannot be waited for".
  virtual int WaitFd() const { return -1; }
  virtual bool TryAcquire() { return false; }
  // Gives back a signal taken by TryAcquire (a wait-all that failed partway).
  virtual void Unacquire() {}

 private:
  std::atomic<int> refs_{1};
};

struct KernelObjectReleaser {
  void operator()(KernelObject* o) const { o->Release(); }
};
// One counted reference to an object.
using ObjectRef = std::unique_ptr<KernelObject, KernelObjectReleaser>;

// Turns a newly made object (holding one reference) into a HANDLE that owns
// that reference.
HANDLE MakeHandle(KernelObject* object);
// A new reference to the object behind a live HANDLE; null if it is unknown.
ObjectRef ObjectFromHandle(HANDLE handle);

// Waits until one (all=false) or every (all=true) object is signalled, or
// `extra_fd` is readable, or the timeout passes. Returns WAIT_OBJECT_0 + i,
// WAIT_OBJECT_0 + objects.size() for extra_fd, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForObjects(std::span<KernelObject* const> objects, bool all, DWORD timeout_ms,
                     int extra_fd = -1);

// Owns one HANDLE; closes it when it ends.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept;
  ~UniqueHandle() { reset(); }

  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr);
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace pellam

BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms);
