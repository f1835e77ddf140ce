/*
 * Holds the code in a thread_local, so neither function needs a lock.
 */
#include "platform/base/last_error.h"

namespace {
thread_local DWORD t_last_error = 0;
}  // namespace

DWORD GetLastError() {
  return t_last_error;
}
void SetLastError(DWORD error) {
  t_last_error = error;
}
