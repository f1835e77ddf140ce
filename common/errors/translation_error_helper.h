// ITranslationErrorHelper: reports an error or warning to a client's
// ITranslationError callback, composing the English text of the code when
// the reporter gives none and leaving it as the thread's error information.
//
// Built on the stack where a report may be needed, from the IDispatch the
// client handed over as its error interface; a null object or one that does
// not answer ITranslationError makes every report a no-op. One helper
// belongs to one call on one thread: the client is called, and the error
// information set, on the reporting thread.
#pragma once

#include "common/errors/engine_error_message.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"

namespace pellam {

class ITranslationErrorHelper {
 public:
  explicit ITranslationErrorHelper(IDispatch* error_object);
  ITranslationErrorHelper(const ITranslationErrorHelper&) = delete;
  ITranslationErrorHelper& operator=(const ITranslationErrorHelper&) = delete;
  virtual ~ITranslationErrorHelper() = default;

  // Whether LogError composes a summary when the caller gives none.
  virtual bool BuildsSummary() const { return true; }
  // Whether LogError also sets the calling thread's error information.
  virtual bool SetsErrorInfo() const { return true; }

  // Sends one report. Null arguments travel as VT_EMPTY; an argument that
  // cannot be copied travels as VT_ERROR with the failure. Throws
  // HresultException when the client's LogError fails or the text cannot be
  // composed; the engine's reporters ignore that failure.
  void LogError(long severity, long code, const VARIANT* arg1, const VARIANT* arg2,
                const VARIANT* arg3, const VARIANT* arg4, const char16_t* summary);

  bool reports() const { return error_ != nullptr; }

 private:
  ComPtr<ITranslationError> error_;
};

}  // namespace pellam
