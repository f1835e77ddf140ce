#include "common/errors/exception_report.h"

#include <exception>
#include <new>

#include "common/errors/engine_library_error.h"
#include "common/errors/translation_error_helper.h"
#include "common/errors/user_canceled_exception.h"
#include "common/languages/code_page_conversion.h"
#include "platform/com/com_guard.h"

namespace pellam {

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

void ReportCurrentException(IDispatch* error_interface) noexcept {
  try {
    throw;
  } catch (const UserCanceledException&) {
    Report(error_interface, kWarning, 7);
  } catch (const EngineDLLNotFound&) {
    Report(error_interface, kError, 22);
  } catch (const EngineError& e) {
    const Variant text(AnsiToWide(e.Text(), 0));
    Report(error_interface, kError, 23, text.get());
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

}  // namespace pellam
