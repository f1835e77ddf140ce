// Sends the markup-scheme loader's warnings and errors to a client's
// ITranslationError: the severity and code as the loader gives them, the
// text the report names as the first argument, the loader's summary as the
// text. A report that cannot be delivered is dropped.
//
// Built on the stack for one load on one thread; the error object may be
// null (then nothing is reported).
#pragma once

#include "common/errors/translation_error_helper.h"
#include "engine/chain/markup/markup_scheme_error_sink.h"

namespace pellam::engine {

class TranslationErrorSchemeSink final : public chain::MarkupSchemeErrorSink {
 public:
  explicit TranslationErrorSchemeSink(IDispatch* error_interface) : helper_(error_interface) {}

  void LogError(int severity, int code, std::u16string_view argument,
                std::u16string_view summary) override;

 private:
  ITranslationErrorHelper helper_;
};

}  // namespace pellam::engine
