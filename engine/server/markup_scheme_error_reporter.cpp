/*
 * Passes a loader report to the client's error helper and lets an exception from it reach the
 * caller.
 */
#include "engine/server/markup_scheme_error_reporter.h"

#include <string>

#include "platform/com/variant.h"

namespace pellam::engine {

void MarkupSchemeErrorReporter::LogError(int severity, int code, std::u16string_view argument,
                                         std::u16string_view summary) {
  if (!helper_.reports()) return;
  const Variant first(argument);
  // Copied because a view need not end in a null, which c_str() supplies.
  const std::u16string text(summary);
  helper_.LogError(severity, code, first.get(), nullptr, nullptr, nullptr, text.c_str());
}

}  // namespace pellam::engine
