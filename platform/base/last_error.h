// The calling thread's last Win32 error code, as the system calls report it:
// a function that fails stores its reason here and the caller reads it with
// GetLastError. Per thread; a successful call does not necessarily clear it.
#pragma once

#include "platform/base/win_types.h"

DWORD GetLastError();
void SetLastError(DWORD error);
