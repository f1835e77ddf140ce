/*
 * Keeps a process-wide table of open handles and runs the loop behind the waits on them. A HANDLE
 * is the object's own address, so the table lookup decides whether it may be dereferenced. The
 * public waits turn handles into counted references and pass the bare objects to WaitForObjects,
 * which first tries to take signals and polls descriptors only when that fails. The table's mutex
 * covers lookups and counts, not waits or the final Release.
 */
#include "platform/sys/handle.h"

#include <poll.h>

#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/base/win_error.h"
#include "platform/sys/time.h"

namespace pellam {
namespace {

// The live handles, so that a stale or foreign HANDLE fails instead of
// crashing.
struct HandleTable {
  std::mutex mutex;
  std::unordered_map<KernelObject*, int> live;  // object -> open handles
};

// Never destroyed: a thread still running while the process's statics are
// destroyed (the bus thread at exit) may create and close handles.
HandleTable& Table() {
  static HandleTable* const table = new HandleTable;
  return *table;
}

// Polls the descriptors until one is readable or the deadline passes.
// Returns false on timeout.
bool PollAny(std::span<const int> fds, ULONGLONG deadline, bool infinite) {
  std::vector<pollfd> pfds;
  for (int fd : fds) pfds.push_back({fd, POLLIN, 0});
  for (;;) {
    int timeout = -1;
    if (!infinite) {
      ULONGLONG now = GetTickCount64();
      if (now >= deadline) return false;
      // Capped at 2^30 ms, about 12 days, to fit poll's int; a longer wait goes round the loop
      // again, as does an interrupted poll (n < 0).
      timeout = static_cast<int>(std::min<ULONGLONG>(deadline - now, 1u << 30));
    }
    int n = ::poll(pfds.data(), pfds.size(), timeout);
    if (n > 0) return true;
    if (n == 0 && !infinite && GetTickCount64() >= deadline) return false;
  }
}

}  // namespace

HANDLE MakeHandle(KernelObject* object) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  ++t.live[object];
  return object;
}

ObjectRef ObjectFromHandle(HANDLE handle) {
  auto* object = static_cast<KernelObject*>(handle);
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  if (!t.live.contains(object)) return nullptr;
  // Counted under the lock: while the entry is in the table its handle still holds a reference, so
  // a concurrent CloseHandle cannot free the object first.
  object->AddRef();
  return ObjectRef(object);
}

DWORD WaitForObjects(std::span<KernelObject* const> objects, bool all, DWORD timeout_ms,
                     int extra_fd) {
  for (KernelObject* o : objects) {
    if (o->WaitFd() < 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  const bool infinite = timeout_ms == INFINITE;
  // Fixed once, so that wake-ups which yield no signal do not lengthen the wait.
  const ULONGLONG deadline = GetTickCount64() + (infinite ? 0 : timeout_ms);
  const auto extra_index = static_cast<DWORD>(objects.size());
  auto extra_ready = [&] {
    if (extra_fd < 0) return false;
    pollfd p{extra_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  };
  for (;;) {
    std::vector<int> fds;
    if (all) {
      std::size_t taken = 0;
      while (taken < objects.size() && objects[taken]->TryAcquire()) ++taken;
      if (taken == objects.size()) return WAIT_OBJECT_0;
      // A wait-all keeps no partial set. If only the third of three objects is unsignalled, taken
      // is 2, both are given back and the poll watches objects[2] alone; the others may be
      // readable and would end it at once.
      for (std::size_t i = 0; i < taken; ++i) objects[i]->Unacquire();
      fds.push_back(objects[taken]->WaitFd());
    } else {
      for (std::size_t i = 0; i < objects.size(); ++i) {
        // Readable is only a hint: another thread may take the signal first, and then this simply
        // polls again.
        if (objects[i]->TryAcquire()) return WAIT_OBJECT_0 + static_cast<DWORD>(i);
        fds.push_back(objects[i]->WaitFd());
      }
    }
    if (extra_ready()) return WAIT_OBJECT_0 + extra_index;
    if (extra_fd >= 0) fds.push_back(extra_fd);
    if (!PollAny(fds, deadline, infinite)) return WAIT_TIMEOUT;
  }
}

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

void UniqueHandle::reset(HANDLE h) {
  if (h_ != nullptr) CloseHandle(h_);
  h_ = h;
}

}  // namespace pellam

BOOL CloseHandle(HANDLE handle) {
  auto* object = static_cast<pellam::KernelObject*>(handle);
  auto& t = pellam::Table();
  {
    std::lock_guard lock(t.mutex);
    auto it = t.live.find(object);
    if (it == t.live.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (--it->second == 0) t.live.erase(it);
  }
  // Outside the lock, because a destructor run from here may itself close handles and the mutex is
  // not recursive.
  object->Release();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  return WaitForMultipleObjects(1, &handle, FALSE, timeout_ms);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // These references keep the objects alive through the wait and are dropped on every return.
  std::vector<pellam::ObjectRef> refs;
  std::vector<pellam::KernelObject*> objects;
  for (DWORD i = 0; i < count; ++i) {
    refs.push_back(pellam::ObjectFromHandle(handles[i]));
    if (refs.back() == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(refs.back().get());
  }
  return pellam::WaitForObjects(objects, wait_all != FALSE, timeout_ms);
}
