// What the message loop shows for an exception that escaped a handler:
// ExceptionAlertFor turns the exception being handled into an alert request
// (the alert template and its two inserts) in the current UI language, in
// the order derived classes before their bases; the reports (out of memory,
// general error, error codes) are marked so that they never show inside
// another report.
//
// Threading: the user-interface thread. Not
// guaranteed: the texts exist when the program did not embed the framework's
// texts (they are then empty).
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace pellam::framework {

inline constexpr int kAlertOutOfMemory = 300;
inline constexpr int kAlertGeneralError = 301;
inline constexpr int kAlertInformation = 302;
inline constexpr int kAlertWarning = 303;
inline constexpr int kAlertError = 304;
inline constexpr int kAlertFileLocked = 305;
inline constexpr int kAlertBadSuffix = 306;
inline constexpr int kAlertCannotDelete = 307;
inline constexpr int kAlertReplaceFile = 308;
inline constexpr int kAlertFileMissing = 309;
inline constexpr int kAlertQuestion = 310;
inline constexpr int kAlertProgress = 311;

struct AlertRequest {
  int id = -1;  // -1: nothing to show
  std::u16string insert0;
  std::u16string insert1;
  bool report = false;  // a report: not shown while another report is on screen

  bool operator==(const AlertRequest&) const = default;
};

AlertRequest OutOfMemoryReport();
AlertRequest GeneralErrorReport();
// Alert 304 with the code's text; nothing for 81; the general error for a
// code without a text.
AlertRequest ErrorCodeReport(std::uint16_t code);

// The alert for an exception caught by the message loop (not null).
AlertRequest ExceptionAlertFor(std::exception_ptr exception);

}  // namespace pellam::framework
