// SyncEvent: an unnamed auto-reset event that exists from construction on,
// so that whoever signals it and whoever waits on it always meet the same
// event. SetEventOrThrow signals any event handle. Failures raise
// CreateEventException / SetEventException (both HresultException).
// Any thread; the handle stays valid for the object's life.
#pragma once

#include "platform/base/hresult_exception.h"
#include "platform/sys/event.h"

namespace pellam {

class CreateEventException : public HresultException {
 public:
  using HresultException::HresultException;
};

class SetEventException : public HresultException {
 public:
  using HresultException::HresultException;
};

// Signals `event`; raises SetEventException for a null handle or a handle
// that cannot be signalled.
void SetEventOrThrow(HANDLE event);

class SyncEvent {
 public:
  // Not signalled; raises CreateEventException when no event can be made.
  SyncEvent();

  HANDLE handle() const { return event_.get(); }
  void Set() const { SetEventOrThrow(handle()); }

 private:
  Event event_;
};

}  // namespace pellam
