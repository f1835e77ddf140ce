// The message for a failure that escaped a job of the queue, as the queue
// driver shows it: the output-file errors, the engine, options, locator and
// applet failures, a missing code page, an invalid character and a folder
// that cannot be queued each have their message in the UI language; an
// error the user was already told about shows nothing; out of memory, error
// codes, failing HRESULTs and anything else are the framework's reports.
//
// Any thread; the text is chosen when called. Not guaranteed: that a report
// is shown (the framework never shows one inside another).
#pragma once

#include <exception>

#include "framework/app/exception_alert.h"

namespace pellam::batch {

framework::AlertRequest QueueFailureAlert(std::exception_ptr failure);

}  // namespace pellam::batch
