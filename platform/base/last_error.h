// The calling thread's last error code, as system calls that answer with a
// BOOL or a handle leave it for their caller. Each thread has its own value,
// 0 at thread start.
#pragma once

#include "platform/base/win_types.h"

DWORD GetLastError();
void SetLastError(DWORD error);
