// The exception the storage layer throws inside itself: an HRESULT with a
// message. Objects turn it into their return value at the interface boundary
// with GuardComCall and kStorageGuardCodes. Value type; no shared state.
#pragma once

#include <string>

#include "platform/com/com_guard.h"

namespace pellam {

class StorageError : public HresultException {
 public:
  StorageError(HRESULT hr, std::string what) : HresultException(hr), what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

// What a storage member answers for failures that carry no HRESULT:
// STG_E_INSUFFICIENTMEMORY when memory runs out, E_UNEXPECTED otherwise.
inline constexpr GuardCodes kStorageGuardCodes{E_UNEXPECTED, STG_E_INSUFFICIENTMEMORY};

}  // namespace pellam
