/*
 * Waits for any one of the handles through CoWaitForMultipleHandles, on a copy because that call
 * takes a non-const array.
 */
#include "platform/com/transport/wait_pumping_messages.h"

#include <vector>

#include "platform/base/hresult_exception.h"
#include "platform/base/win_error.h"
#include "platform/com/transport/apartment_context.h"

namespace pellam {

DWORD WaitPumpingMessages(std::span<const HANDLE> handles, DWORD timeout_ms) {
  std::vector<HANDLE> copy(handles.begin(), handles.end());
  DWORD index = 0;
  const HRESULT hr =
      CoWaitForMultipleHandles(0, timeout_ms, static_cast<ULONG>(copy.size()), copy.data(), &index);
  // This is a failure code as well, so it must be tested before ThrowIfFailed.
  if (hr == RPC_S_CALLPENDING) return WAIT_TIMEOUT;
  ThrowIfFailed(hr);
  return index;
}

}  // namespace pellam
