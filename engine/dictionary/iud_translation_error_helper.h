// IUDTranslationErrorHelper: reports a failed user-dictionary validation to
// the client's error object: severity 3, the code, a details object naming
// the entry as the first argument, the code's text as summary, and that
// text as the calling thread's error information. One helper belongs to one
// call on one thread; a client without ITranslationError gets no report.
#pragma once

#include "common/errors/translation_error_helper.h"

namespace pellam::engine::dictionary {

class IUDTranslationErrorHelper final : public ITranslationErrorHelper {
 public:
  using ITranslationErrorHelper::ITranslationErrorHelper;

  bool BuildsSummary() const override { return true; }
  bool SetsErrorInfo() const override { return true; }

  // `summary` null: the code's own text. Raises what the client's LogError
  // answers when it fails.
  void LogUDValidationError(long code, IDispatch* entry, const char16_t* summary = nullptr);
};

}  // namespace pellam::engine::dictionary
