/*
 * Sorts the exception in flight by type into a severity, a code and an argument, then hands these
 * to the client's error interface or turns them into the thread's error information. Both entry
 * points rethrow with a bare throw, which ends the process when no exception is active. Neither
 * lets an exception escape.
 */
#include "common/errors/exception_report.h"

#include <exception>
#include <new>

#include "common/errors/engine_error_message.h"
#include "common/errors/engine_library_error.h"
#include "common/errors/translation_error_helper.h"
#include "common/errors/user_canceled_exception.h"
#include "common/languages/code_page_conversion.h"
#include "platform/com/com_guard.h"

namespace pellam {

namespace {

constexpr long kWarning = 2;
constexpr long kError = 3;

struct Report {
  long severity = kError;
  // The defaults describe an unrecognised exception, so the last handler in CurrentReport has
  // nothing to set.
  long code = 9999;
  Variant argument;
};

// The report of the exception being handled.
Report CurrentReport() {
  Report report;
  try {
    throw;
  } catch (const UserCanceledException&) {
    report.severity = kWarning;
    report.code = 7;
  } catch (const EngineDLLNotFound&) {
    report.code = 22;
  } catch (const EngineError& e) {
    if (e.dictionary().empty()) {
      report.code = 23;
      report.argument = Variant(AnsiToWide(e.Text(), 0));
    } else {
      report.code = 2;
      report.argument = Variant(e.dictionary());
    }
  } catch (const HresultException& e) {
    report.code = 13;
    report.argument->vt = VT_ERROR;
    report.argument->scode = e.hr();
  } catch (const std::bad_alloc&) {
    report.code = 15;
  } catch (...) {
  }
  return report;
}

}  // namespace

void ReportCurrentException(IDispatch* error_interface) noexcept {
  try {
    const Report report = CurrentReport();
    // An empty argument goes as null, which LogError turns back into VT_EMPTY.
    const VARIANT* argument = report.argument->vt == VT_EMPTY ? nullptr : report.argument.get();
    ITranslationErrorHelper(error_interface)
        .LogError(report.severity, report.code, argument, nullptr, nullptr, nullptr, nullptr);
  } catch (...) {
    // A report that cannot be delivered must not hide the failure being reported.
  }
}

HRESULT ReportCurrentExceptionAsErrorInfo(REFIID iid) noexcept {
  try {
    // Leaves at once for an HresultException, before the error information its raiser set could be
    // overwritten.
    throw;
  } catch (const HresultException& e) {
    return e.hr();
  } catch (...) {
  }
  // Fixed before any text is composed, so a failure below cannot change the answer.
  const HRESULT hr = HresultFromCurrentException();
  try {
    const Report report = CurrentReport();
    ReportError(hr, AnsiToWide(EngineErrorMessage(report.code, {report.argument.get()}), 0), iid);
  } catch (...) {
    // The failure stands without its description.
  }
  return hr;
}

}  // namespace pellam
