#include "engine/server/markup/translation_error_scheme_sink.h"

#include <string>

#include "platform/com/variant.h"

namespace pellam::engine {

void TranslationErrorSchemeSink::LogError(int severity, int code, std::u16string_view argument,
                                          std::u16string_view summary) {
  if (!helper_.reports()) return;
  try {
    const Variant text(argument);
    const std::u16string summary_text(summary);
    helper_.LogError(severity, code, text.get(), nullptr, nullptr, nullptr,
                     summary_text.empty() ? nullptr : summary_text.c_str());
  } catch (...) {
    // The loader goes on whether or not the client heard of the problem.
  }
}

}  // namespace pellam::engine
