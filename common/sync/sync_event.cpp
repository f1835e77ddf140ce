/*
 * Wraps Win32 event creation and signalling so that a failure raises a typed exception carrying
 * the calling thread's last error as an HRESULT.
 */
#include "common/sync/sync_event.h"

#include "platform/base/last_error.h"
#include "platform/base/win_error.h"

namespace pellam {
namespace {

HRESULT LastErrorAsHresult() {
  const DWORD error = GetLastError();
  // A last error of zero would convert to S_OK, so E_FAIL keeps the exception's code a failure.
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

void SetEventOrThrow(HANDLE event) {
  if (event == nullptr) throw SetEventException(E_HANDLE);
  if (!SetEvent(event)) throw SetEventException(LastErrorAsHresult());
}

SyncEvent::SyncEvent() : event_(Event::Kind::kAuto) {
  if (event_.get() == nullptr) throw CreateEventException(LastErrorAsHresult());
}

}  // namespace pellam
