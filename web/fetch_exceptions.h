// The failures of fetching a page, which the request road answers with its
// error pages: ConnectException (the origin or outer proxy broke off;
// carries its name), FailedToConnectException (no connection could be made
// at all), PageNoLongerCachedException (a page-cache name the cache does not
// hold). Time limits that ran out are pellam::TimeoutException.
// Value types; any thread.
#pragma once

#include <string>

#include "platform/base/hresult_exception.h"

namespace pellam::web {

class ConnectException : public HresultException {
 public:
  explicit ConnectException(std::string name, std::string why = {})
      : HresultException(E_FAIL), name_(std::move(name)), what_(name_ + ": " + std::move(why)) {}
  const std::string& name() const { return name_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string name_;
  std::string what_;
};

class FailedToConnectException : public ConnectException {
 public:
  using ConnectException::ConnectException;
};

class PageNoLongerCachedException : public HresultException {
 public:
  PageNoLongerCachedException() : HresultException(E_INVALIDARG) {}
};

}  // namespace pellam::web
