/*
 * Filters the engines' reports by severity, code and preferences, and hands those that pass to the
 * attached log as text in the UI language. LogError asks ShouldLog before it builds any text.
 */
#include "batch/documents/error_logging_alerter.h"

#include "batch/documents/vantrel_pref_file.h"
#include "common/errors/engine_error_message.h"
#include "framework/texts/ui_language_setting.h"
#include "platform/com/bstr.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

// The engine's report that the user cancelled the translation.
constexpr long kCancelledByUser = 7;

}  // namespace

bool ErrorLoggingAlerter::ShouldLog(long severity, long code) {
  VantrelPrefFile prefs;
  if (severity < 2) return prefs.ReadBool(vantrel_pref::kShowInformationMessagesToo, false);
  if (severity == 2) {
    // The code is tested first, so no preference can bring the cancel report back. With a severity
    // above 2 the same code is logged.
    return code != kCancelledByUser &&
           prefs.ReadBool(vantrel_pref::kShowWarningsToo, vantrel_pref::kShowWarningsDefault);
  }
  return true;
}

HRESULT ErrorLoggingAlerter::LogError(LONG severity, LONG code, VARIANT arg1, VARIANT arg2,
                                      VARIANT arg3, VARIANT arg4, BSTR summary) {
  // LogError is called through a COM interface, which exceptions must not cross, so formatting and
  // logging both stay inside the try.
  try {
    if (log_ == nullptr || !ShouldLog(severity, code)) return S_OK;
    // A null summary is passed on as no summary, distinct from an empty one.
    std::optional<std::u16string_view> summary_text;
    if (summary != nullptr) summary_text = BstrView(summary);
    const std::string line =
        EngineErrorMessage(code, {&arg1, &arg2, &arg3, &arg4},
                           framework::GetUiLanguageSetting().GetIndex(), summary_text);
    log_->AddLine(ToUtf16(line), severity);
  } catch (...) {
    // A report that cannot be turned into a line is lost, never the run.
  }
  return S_OK;
}

}  // namespace pellam::batch
