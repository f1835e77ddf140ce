/*
 * Reports the exception now being handled as one entry on a client's error object, its handlers
 * choosing the severity and code, and keeps any failure of the reporting itself from escaping.
 */
#include "engine/server/exception_report.h"

#include <exception>
#include <new>

#include "engine/chain/user_canceled_exception.h"
#include "engine/server/hresult_exception.h"
#include "engine/server/translation_error_helper.h"

namespace pellam::engine {

namespace {

constexpr long kWarning = 2;
constexpr long kError = 3;

void Report(IDispatch* error_interface, long severity, long code, const VARIANT* first = nullptr) {
  try {
    ITranslationErrorHelper(error_interface)
        .LogError(severity, code, first, nullptr, nullptr, nullptr, nullptr);
  } catch (...) {
    // A report that cannot be delivered must not hide the failure being reported.
  }
}

}  // namespace

// Call only from inside a catch handler: with no exception in flight, the bare rethrow ends the
// process. A user's cancellation counts as a warning; only an HresultException passes its HRESULT
// along as an argument.
void ReportCurrentException(IDispatch* error_interface) noexcept {
  try {
    throw;
  } catch (const chain::UserCanceledException&) {
    Report(error_interface, kWarning, 7);
  } catch (const HresultException& e) {
    VARIANT hr{};
    hr.vt = VT_ERROR;
    hr.scode = e.hr();
    Report(error_interface, kError, 13, &hr);
  } catch (const std::bad_alloc&) {
    Report(error_interface, kError, 15);
  } catch (...) {
    Report(error_interface, kError, 9999);
  }
}

}  // namespace pellam::engine
