// Result codes of the stand-in engine and script libraries.
//
// Every exported function answers 0 for success and one of these for failure;
// none of them lets an exception or a crash reach its caller. Callers only rely
// on 0 (and on 3 from OpenEngine); the other values say why a call failed.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace pellam::standins {

enum SdkResult : int32_t {
  kOk = 0,
  kFailed = 1,          // something unexpected inside the library
  kBadArgument = 2,     // null pointer, wrong buffer size, bad selector or text
  kAlreadyOpen = 3,     // OpenEngine: the key is open already (callers count it as success)
  kUnknownKey = 4,      // no engine instance is open under the key
  kBufferTooSmall = 5,  // the result does not fit the caller's buffer
  kTooLong = 6,         // the input text is longer than the library takes
  kNotFound = 7,        // nothing matched, or a walk reached the end
  kNoSession = 8,       // StartSession has not been called (or EndSession was)
  kWrongState = 9,      // StartSession called twice
  kFileError = 10,      // a dictionary file or folder is missing, damaged or not writable
};

// Thrown inside the libraries and turned into its code at the exported edge.
class SdkError : public std::runtime_error {
 public:
  SdkError(SdkResult code, const std::string& what) : std::runtime_error(what), code_(code) {}
  SdkResult code() const { return code_; }

 private:
  SdkResult code_;
};

}  // namespace pellam::standins
