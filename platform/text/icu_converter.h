// An ICU converter owned for a scope, opened by name: what the code pages
// that ICU converts and their stream decoder share.
// Threading: a converter is used by one thread at a time.
// Not guaranteed: the converter's callbacks and state (they are ICU's
// defaults when it is opened).
#pragma once

#include <unicode/ucnv.h>

#include <memory>

namespace pellam {

struct IcuConverterClose {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using IcuConverter = std::unique_ptr<UConverter, IcuConverterClose>;

// Null when ICU has no converter of that name.
inline IcuConverter OpenIcuConverter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  IcuConverter converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) converter.reset();
  return converter;
}

}  // namespace pellam
