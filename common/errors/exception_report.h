// The standard exception report: turns the exception being handled into a
// report to the client's error interface (severity 2 code 7 for a cancel,
// 3 and 22 for a missing engine library, 3 and 2 with the dictionary for a
// library call that could not open one, 3 and 23 with the call's text for
// another failing one,
// 3 and 13 with the HRESULT for a failing call, 3 and 15 for exhausted
// memory, 3 and 9999 for anything else). A failure of the report itself is
// swallowed; the caller's own handler still decides the HRESULT it returns.
// Call only inside a catch block, on the thread that caught.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"

namespace pellam {

void ReportCurrentException(IDispatch* error_interface) noexcept;

// For a member that has no error interface to report to: sets the calling
// thread's error information (interface `iid`) to the English text of the
// report above, and returns the HRESULT HresultFromCurrentException gives.
// An HresultException leaves the error information as its raiser left it.
HRESULT ReportCurrentExceptionAsErrorInfo(REFIID iid) noexcept;

}  // namespace pellam
