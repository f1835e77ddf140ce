// TranslationErrorRecorder: the error object the engine's synchronous
// Translate hands its run. It passes every report on to the client's error
// object (when there is one) and keeps the text of the first error (severity
// 3 or more), so that Translate can fail with it: a run whose failure went
// only to an error object the client may not have set would otherwise
// answer with an empty or partial translation and S_OK.
// Free-threaded: reports may come from the run's threads while Translate
// waits; the first error is kept under a lock.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine {

class TranslationErrorRecorder final
    : public ComObject<TranslationErrorRecorder, DispatchImpl<ITranslationError>> {
 public:
  // `client` may be null or lack ITranslationError: reports are then only kept.
  explicit TranslationErrorRecorder(IDispatch* client);

  // Answers what the client's LogError answers (S_OK without one).
  HRESULT LogError(LONG severity, LONG code, VARIANT arg1, VARIANT arg2, VARIANT arg3, VARIANT arg4,
                   BSTR summary) override;

  // The summary of the first error reported, or none.
  std::optional<std::u16string> first_error();

 private:
  ComPtr<ITranslationError> client_;
  std::mutex lock_;
  std::optional<std::u16string> first_error_;  // guarded by lock_
};

}  // namespace pellam::engine
