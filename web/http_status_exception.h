// HttpStatusException: a request the proxy refuses, or a response it cannot
// use, with the HTTP status that the browser is answered with (400, 408,
// 411, 414, 431, 502...). Value type; any thread.
#pragma once

#include <string>

#include "platform/base/hresult_exception.h"

namespace pellam::web {

class HttpStatusException : public HresultException {
 public:
  HttpStatusException(int status, std::string what)
      : HresultException(E_FAIL), status_(status), what_(std::move(what)) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int status_;
  std::string what_;
};

}  // namespace pellam::web
