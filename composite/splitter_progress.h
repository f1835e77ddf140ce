// SplitterProgress: the output engine's progress object in a composite
// translation. It sends no progress notes (frequency -1), and its Done
// signals `finished` for the translation's worker and passes Done on to the
// client's progress object.
//
// The client gets exactly one Done per run: the output engine's Done and the
// worker's own (SendDone, after a failure) go through one gate, and only the
// first of them reaches the client.
// Thread-safe.
#pragma once

#include <atomic>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"
#include "platform/sys/event.h"

namespace pellam::composite {

class SplitterProgress final
    : public ComObject<SplitterProgress, DispatchImpl<ISimpleTranslationProgress>> {
 public:
  // `client_progress` may be null. Raises CreateEventException.
  explicit SplitterProgress(IDispatch* client_progress);

  HRESULT get_NotificationFrequency(FLOAT* seconds) override;
  HRESULT NoteBytesProcessed(INT characters) override;
  // Signals `finished` and passes Done on with the same argument, unless the
  // client already had its Done.
  HRESULT Done(LONG terminated_normally) override;

  // The worker's own Done for the client; S_FALSE when the client already
  // had one.
  HRESULT SendDone(LONG terminated_normally);
  // Whether the client has had its Done.
  bool done_sent() const { return done_sent_.load(); }
  // Signalled by each Done of the output engine (auto-reset).
  HANDLE finished() const { return finished_.get(); }

 private:
  ComPtr<ISimpleTranslationProgress> client_progress_;
  const Event finished_{Event::Kind::kAuto};
  std::atomic<bool> done_sent_{false};
};

}  // namespace pellam::composite
