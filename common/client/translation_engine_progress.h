// TranslationEngineProgress: the progress object of the engine's synchronous
// Translate. It asks for no progress notes (frequency -1) and signals its
// event on Done, which the translation worker calls at its very end. The
// event belongs to the creator. Done may come from any thread.
#pragma once

#include <atomic>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/sys/handle.h"

namespace pellam {

class TranslationEngineProgress final
    : public ComObject<TranslationEngineProgress, DispatchImpl<ISimpleTranslationProgress>> {
 public:
  HRESULT get_NotificationFrequency(FLOAT* seconds) override;
  HRESULT NoteBytesProcessed(INT characters) override;
  // Signals the event; E_INVALIDARG without one.
  HRESULT Done(LONG terminated_normally) override;

  void SetEvent(HANDLE event) { event_ = event; }

 private:
  std::atomic<HANDLE> event_{nullptr};
};

}  // namespace pellam
