#include "platform/sys/mutex.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/base/last_error.h"
#include "platform/base/unique_fd.h"
#include "platform/base/win_error.h"
#include "platform/fs/suite_paths.h"
#include "platform/sys/thread.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;

// A Win32 error for the caller, thrown inside this file only.
struct MutexFailure {
  DWORD error;
};

int Flock(int fd, int operation) {
  int rc;
  do rc = ::flock(fd, operation);
  while (rc != 0 && errno == EINTR);
  return rc;
}

// The lock file's name: the UTF-8 name with every byte outside [A-Za-z0-9_-]
// written as %XX, so that any name is one file and names stay distinct.
std::string LockFileName(std::u16string_view name) {
  auto utf8 = Utf16ToUtf8(name, BadUnits::kRefuse);
  if (!utf8) throw MutexFailure{ERROR_INVALID_NAME};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string file;
  for (unsigned char c : *utf8) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-';
    if (plain) {
      file += static_cast<char>(c);
    } else {
      file += '%';
      file += kHex[c >> 4];
      file += kHex[c & 15];
    }
  }
  file += ".lock";
  if (file.size() > 255) throw MutexFailure{ERROR_FILENAME_EXCED_RANGE};
  return file;
}

fs::path MutexFolder() {
  try {
    fs::path folder = PrivateRuntimeFolder() / "mutex";
    CreatePrivateFolders(folder);
    return folder;
  } catch (const fs::filesystem_error&) {
    throw MutexFailure{ERROR_ACCESS_DENIED};
  }
}

// Lock files are never opened through a link.
UniqueFd OpenFile(const fs::path& path, int flags) {
  UniqueFd fd(::open(path.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd && errno == ENOENT && (flags & O_CREAT) == 0) throw MutexFailure{ERROR_FILE_NOT_FOUND};
  if (!fd) throw MutexFailure{ERROR_ACCESS_DENIED};
  return fd;
}

// Serialises, across processes, every test and change of the lock files'
// shared locks: flock converts a lock by dropping it first, and no other
// process may look in between.
class GuardLock {
 public:
  explicit GuardLock(const fs::path& folder) : fd_(OpenFile(folder / "guard", O_CREAT)) {
    if (Flock(fd_.get(), LOCK_EX) != 0) throw MutexFailure{ERROR_ACCESS_DENIED};
  }

 private:
  UniqueFd fd_;  // closing it unlocks
};

// True when no other open file description holds a lock on `fd`'s file. The
// caller holds the guard; `fd` ends holding a shared lock either way.
bool AloneOnLockFile(int fd) {
  bool alone = Flock(fd, LOCK_EX | LOCK_NB) == 0;
  Flock(fd, LOCK_SH);
  return alone;
}

}  // namespace

// What every handle to one mutex of this process shares.
struct MutexState {
  std::mutex lock;
  DWORD owner = 0;  // thread id, 0 when free
  DWORD count = 0;
  UniqueFd event;      // readable while free
  UniqueFd lock_file;  // shared flock while open; named mutexes only
  std::u16string name;

  MutexState() : event(eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!event) throw MutexFailure{ERROR_TOO_MANY_OPEN_FILES};
  }
  ~MutexState();

  bool TryTake() {
    std::lock_guard guard(lock);
    DWORD self = GetCurrentThreadId();
    if (owner != 0 && owner != self) return false;
    if (count++ == 0) {
      owner = self;
      std::uint64_t value;
      [[maybe_unused]] auto n = ::read(event.get(), &value, sizeof value);
    }
    return true;
  }
  bool Give() {
    std::lock_guard guard(lock);
    if (owner != GetCurrentThreadId()) return false;
    if (--count == 0) {
      owner = 0;
      std::uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(event.get(), &one, sizeof one);
    }
    return true;
  }
};

namespace {

// The named mutexes this process has open, so that a second CreateMutex of a
// name shares the first one's state.
struct NameTable {
  std::mutex lock;
  std::map<std::u16string, std::weak_ptr<MutexState>> states;
};

NameTable& Names() {
  static NameTable* table = new NameTable;  // outlives every handle
  return *table;
}

}  // namespace

MutexState::~MutexState() {
  if (name.empty()) return;
  auto& table = Names();
  std::lock_guard guard(table.lock);
  auto it = table.states.find(name);
  if (it != table.states.end() && it->second.expired()) table.states.erase(it);
  lock_file.reset();  // before another thread of this process can look again
}

class MutexObject : public KernelObject {
 public:
  explicit MutexObject(std::shared_ptr<MutexState> state) : state_(std::move(state)) {}

  int WaitFd() const override { return state_->event.get(); }
  bool TryAcquire() override { return state_->TryTake(); }
  void Unacquire() override { state_->Give(); }
  bool Release() { return state_->Give(); }

 private:
  std::shared_ptr<MutexState> state_;
};

namespace {

enum class Open { kCreate, kExisting };

// The state of a named mutex and whether it existed before, in this process
// or another one.
std::pair<std::shared_ptr<MutexState>, bool> NamedState(std::u16string_view name, Open mode) {
  std::string file = LockFileName(name);
  auto& table = Names();
  std::lock_guard guard(table.lock);
  auto it = table.states.find(std::u16string(name));
  if (it != table.states.end()) {
    if (auto state = it->second.lock()) return {state, true};
  }
  fs::path folder = MutexFolder();
  GuardLock cross_process(folder);
  UniqueFd fd = OpenFile(folder / file, mode == Open::kCreate ? O_CREAT : 0);
  bool existed = !AloneOnLockFile(fd.get());
  if (mode == Open::kExisting && !existed) throw MutexFailure{ERROR_FILE_NOT_FOUND};
  auto state = std::make_shared<MutexState>();
  state->lock_file = std::move(fd);
  state->name = name;
  table.states[state->name] = state;
  return {state, existed};
}

HANDLE MakeMutex(std::shared_ptr<MutexState> state) {
  return MakeHandle(new MutexObject(std::move(state)));
}

}  // namespace

bool IsNamedMutexHeldElsewhere(std::u16string_view name) {
  try {
    std::string file = LockFileName(name);
    std::shared_ptr<MutexState> state;  // may be the last reference: dropped after the lock
    auto& table = Names();
    std::lock_guard guard(table.lock);
    fs::path folder = MutexFolder();
    GuardLock cross_process(folder);
    auto it = table.states.find(std::u16string(name));
    if (it != table.states.end() && (state = it->second.lock())) {
      return !AloneOnLockFile(state->lock_file.get());
    }
    UniqueFd fd = OpenFile(folder / file, 0);
    bool held = Flock(fd.get(), LOCK_EX | LOCK_NB) != 0;
    return held;
  } catch (const MutexFailure&) {
    return false;
  }
}

}  // namespace pellam

HANDLE CreateMutex(const SECURITY_ATTRIBUTES*, BOOL initial_owner, LPCWSTR name) {
  try {
    if (name == nullptr || name[0] == 0) {
      auto state = std::make_shared<pellam::MutexState>();
      if (initial_owner) state->TryTake();
      SetLastError(ERROR_SUCCESS);
      return pellam::MakeMutex(std::move(state));
    }
    auto [state, existed] = pellam::NamedState(name, pellam::Open::kCreate);
    if (initial_owner && !existed) state->TryTake();
    HANDLE handle = pellam::MakeMutex(std::move(state));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
  } catch (const pellam::MutexFailure& failure) {
    SetLastError(failure.error);
    return nullptr;
  }
}

HANDLE OpenMutex(DWORD, BOOL, LPCWSTR name) {
  if (name == nullptr || name[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    return pellam::MakeMutex(pellam::NamedState(name, pellam::Open::kExisting).first);
  } catch (const pellam::MutexFailure& failure) {
    SetLastError(failure.error);
    return nullptr;
  }
}

BOOL ReleaseMutex(HANDLE mutex) {
  pellam::ObjectRef ref = pellam::ObjectFromHandle(mutex);
  auto* object = dynamic_cast<pellam::MutexObject*>(ref.get());
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}
