// The exception the storage layer throws inside itself: an HRESULT with a
// message. Objects turn it into their return value at the interface boundary.
// Value type; no shared state.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/base/hresult.h"

namespace pellam {

class StorageError : public std::runtime_error {
 public:
  StorageError(HRESULT hr, const std::string& what) : std::runtime_error(what), hr_(hr) {}
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace pellam
