// Per-thread message queues: messages posted to a thread, its quit message
// and its timers, read with GetMessage/PeekMessage, and a wait for handles
// that also returns when the thread's queue has input. A thread gets its
// queue the first time it reads, peeks, waits or sets a timer; posting to a
// thread without one fails (ERROR_INVALID_THREAD_ID). Thread ids are the
// kernel's thread ids (gettid). Timer messages are made when a thread reads its queue
// and nothing else is waiting, one per timer however late; WM_QUIT comes
// after every posted message.
//
// A thread may set a message procedure, its counterpart of a window
// procedure: DispatchMessage hands it the messages that carry no timer
// procedure. Waits that must keep the queue moving while they wait for
// something else (a single-threaded apartment's) use DispatchThreadMessages,
// which takes posted messages only when there is a procedure for them, so
// that none is lost to a thread that reads its queue itself.
//
// Threading: PostThreadMessage from any thread; the rest act on the calling
// thread's own queue. Not guaranteed: windows (messages carry a null HWND;
// a non-null one is refused) and input messages.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/sys/handle.h"

struct HWND__;
using HWND = HWND__*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct POINT {
  LONG x;
  LONG y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
inline constexpr DWORD QS_ALLINPUT = 0x04FF;

BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
// TRUE for a message, FALSE for WM_QUIT, -1 for bad arguments. Blocks until
// a message in [min, max] (0, 0: any) is there.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove);
void PostQuitMessage(int exit_code);
// Calls the timer procedure a WM_TIMER carries in lParam; 0 otherwise.
LRESULT DispatchMessage(const MSG* msg);

// A thread timer (hwnd must be null): `id` 0 makes a new id, another
// resets that timer. Returns the id, 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// WaitForMultipleObjects that also returns WAIT_OBJECT_0 + count when the
// calling thread's queue has input of the kinds in `wake_mask`.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms,
                                DWORD wake_mask);

namespace pellam {

// The calling thread's message procedure; null removes it.
void SetThreadMessageProc(std::function<void(const MSG&)> proc);

// Dispatches the calling thread's due timers that carry a procedure and,
// when the thread has a message procedure, its posted messages. WM_QUIT and
// what nothing could dispatch stay queued for the thread's own loop.
// Returns the milliseconds until the next timer with a procedure is due
// (INFINITE without one).
DWORD DispatchThreadMessages();

// A descriptor that polls readable when input reached the calling thread's
// queue since it was last read or dispatched; -1 when no queue could be made.
int ThreadMessageFd();

}  // namespace pellam
