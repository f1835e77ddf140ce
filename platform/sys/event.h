// Events, manual-reset and auto-reset, on eventfd so that waits can mix them
// with other file descriptors. An auto-reset event releases one waiter per
// SetEvent and resets itself; a manual-reset event stays signalled until
// ResetEvent. Any thread. Events have no names.
#pragma once

#include "platform/base/hresult_exception.h"
#include "platform/sys/handle.h"

HANDLE CreateEvent(const SECURITY_ATTRIBUTES* security, BOOL manual_reset, BOOL initial_state,
                   LPCWSTR name);
// FALSE with ERROR_INVALID_HANDLE for a handle that is not an event.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

namespace pellam {

class CreateEventException : public HresultException {
 public:
  using HresultException::HresultException;
};

// An owned event handle: it exists from construction on, so that whoever
// signals it and whoever waits on it always meet the same event.
class Event {
 public:
  enum class Kind { kManual, kAuto };
  // Raises CreateEventException when no event can be made.
  explicit Event(Kind kind, bool signalled = false);

  HANDLE get() const { return handle_.get(); }
  void Set() const;
  void Reset() const;
  // True when signalled within the timeout (taking the signal if auto-reset).
  bool Wait(DWORD timeout_ms) const;

 private:
  UniqueHandle handle_;
};

// Signals `object` if it is an event (for the platform's own signallers,
// such as registry watches, which hold a reference to the object).
void SignalEventObject(KernelObject& object);

}  // namespace pellam
