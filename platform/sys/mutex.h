// Mutexes: waitable, re-entrant locks owned by one thread at a time. A named
// mutex is also visible to the other processes of the session: each process
// that has it open holds a shared flock on a lock file under the suite's
// runtime folder, so its name "exists" while any process holds a handle, and
// the kernel frees it when a holder dies, however it dies.
//
// Any thread. Ownership is per process: another process learns that a named
// mutex exists (ERROR_ALREADY_EXISTS, IsNamedMutexHeldElsewhere), but waiting
// for one only waits for the owners in this process. Names compare exactly;
// lock files are left in place after use.
#pragma once

#include <string_view>

#include "platform/base/win_types.h"
#include "platform/sys/handle.h"

inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;

// A new handle to a new mutex, or for an existing name to that mutex with
// GetLastError() == ERROR_ALREADY_EXISTS (`initial_owner` is then ignored).
// Null with ERROR_INVALID_NAME or ERROR_FILENAME_EXCED_RANGE for a name that
// cannot be a lock file, ERROR_ACCESS_DENIED when the runtime folder is
// unusable.
HANDLE CreateMutex(const SECURITY_ATTRIBUTES* security, BOOL initial_owner, LPCWSTR name);
// A handle to an existing named mutex; null with ERROR_FILE_NOT_FOUND when no
// process holds one of that name.
HANDLE OpenMutex(DWORD access, BOOL inherit, LPCWSTR name);
// FALSE with ERROR_NOT_OWNER unless the calling thread owns the mutex.
BOOL ReleaseMutex(HANDLE mutex);

namespace pellam {

// True when a process other than this one holds a handle to the named mutex.
bool IsNamedMutexHeldElsewhere(std::u16string_view name);

}  // namespace pellam
