/*
 * Answers progress calls with fixed results and, in Done, loads the atomic handle once, so the
 * null check and the signal use the same handle.
 */
#include "common/client/translation_engine_progress.h"

#include "platform/sys/event.h"

namespace pellam {

HRESULT TranslationEngineProgress::get_NotificationFrequency(FLOAT* seconds) {
  if (!seconds) return E_POINTER;
  *seconds = -1.0f;
  return S_OK;
}

HRESULT TranslationEngineProgress::NoteBytesProcessed(INT) {
  return S_OK;
}

HRESULT TranslationEngineProgress::Done(LONG) {
  HANDLE event = event_.load();
  if (!event) return E_INVALIDARG;
  ::SetEvent(event);
  return S_OK;
}

}  // namespace pellam
