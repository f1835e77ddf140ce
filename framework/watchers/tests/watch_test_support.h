// Waiting for a message posted to the test's own thread, with a bound that
// is only reached when the message never comes.
#pragma once

#include "platform/sys/message_queue.h"
#include "platform/sys/thread.h"
#include "platform/sys/time.h"

namespace pellam::framework::testing {

inline constexpr DWORD kLongWait = 20000;

// Makes the calling thread's queue, so that messages can be posted to it.
inline DWORD OwnQueueThread() {
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  return GetCurrentThreadId();
}

// True when `message` arrives within kLongWait; other messages are dropped.
inline bool WaitForMessage(UINT message) {
  const ULONGLONG deadline = GetTickCount64() + kLongWait;
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == message) return true;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                              QS_ALLPOSTMESSAGE);
  }
}

// The number of `message` already queued, removing every queued message.
inline int CountQueued(UINT message) {
  int count = 0;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) count += msg.message == message;
  return count;
}

}  // namespace pellam::framework::testing
