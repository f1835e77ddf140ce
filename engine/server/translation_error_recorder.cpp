/*
 * Stands between a run and the client's error object: LogError keeps the first serious text and
 * then forwards the report unchanged, and first_error reads that text once the run is over.
 */
#include "engine/server/translation_error_recorder.h"

#include "common/errors/engine_error_message.h"
#include "common/languages/code_page_conversion.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::engine {

namespace {

constexpr LONG kError = 3;

}  // namespace

TranslationErrorRecorder::TranslationErrorRecorder(IDispatch* client) {
  if (client) {
    // The result is not checked because a failed query leaves client_ null, which LogError takes
    // as having no client.
    client->QueryInterface(IID_ITranslationError,
                           reinterpret_cast<void**>(client_.ReleaseAndGetAddressOf()));
  }
}

HRESULT TranslationErrorRecorder::LogError(LONG severity, LONG code, VARIANT arg1, VARIANT arg2,
                                           VARIANT arg3, VARIANT arg4, BSTR summary) {
  return GuardComCall({}, [&] {
    if (severity >= kError) {
      // A report without a summary is described by its code.
      std::u16string text(BstrView(summary));
      if (text.empty())
        text = AnsiToWide(EngineErrorMessage(code, {&arg1, &arg2, &arg3, &arg4}), 0);
      // The lock covers just the store and ends with this block, so the client's LogError below
      // runs without it and may block or call back.
      std::lock_guard guard(lock_);
      if (!first_error_) first_error_ = std::move(text);
    }
    return client_ ? client_->LogError(severity, code, arg1, arg2, arg3, arg4, summary) : S_OK;
  });
}

std::optional<std::u16string> TranslationErrorRecorder::first_error() {
  std::lock_guard guard(lock_);
  return first_error_;
}

}  // namespace pellam::engine
