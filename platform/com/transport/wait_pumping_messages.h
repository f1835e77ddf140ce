// WaitPumpingMessages: waits until one of a few handles is signalled, the
// way the calling thread's apartment waits. On the thread of a
// single-threaded apartment the wait keeps serving incoming calls and
// dispatching the thread's messages, so a peer may call back into it while
// it waits; on other threads it is a plain wait.
// Any thread. A wait is bounded only by the timeout the caller gives.
#pragma once

#include <span>

#include "platform/base/win_error.h"
#include "platform/base/win_types.h"
#include "platform/sys/handle.h"

namespace pellam {

// The index of the signalled handle (an auto-reset event's signal is taken),
// or WAIT_TIMEOUT when `timeout_ms` passed first. Raises HresultException
// (E_INVALIDARG) for no handles, too many or one that is not a waitable
// object.
DWORD WaitPumpingMessages(std::span<const HANDLE> handles, DWORD timeout_ms = INFINITE);

}  // namespace pellam
