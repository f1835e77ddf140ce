// MarkupSchemeErrorReporter: hands the markup-scheme loader's warnings and
// errors to a client's error interface (ITranslationError), the loader's
// argument as the report's first argument and its summary as the summary.
// Without an error interface, or one that is no ITranslationError, reports
// go nowhere. A failing report raises HresultException, which the loader
// ignores.
//
// Lives for one chain run on the thread that runs it; borrows nothing (the
// error interface is held for the reporter's life).
#pragma once

#include <string_view>

#include "engine/chain/markup_scheme_error_sink.h"
#include "engine/server/translation_error_helper.h"

namespace pellam::engine {

class MarkupSchemeErrorReporter final : public chain::MarkupSchemeErrorSink {
 public:
  explicit MarkupSchemeErrorReporter(IDispatch* error_interface) : helper_(error_interface) {}

  void LogError(int severity, int code, std::u16string_view argument,
                std::u16string_view summary) override;

 private:
  ITranslationErrorHelper helper_;
};

}  // namespace pellam::engine
