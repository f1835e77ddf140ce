/*
 * Composes the one-line text of a failed library call.
 */
#include "common/errors/engine_library_error.h"

#include <cstdio>

namespace pellam {

std::string EngineError::Text() const {
  char text[64];
  // Going through uint32_t keeps a negative code at eight hex digits where long is 64 bits.
  std::snprintf(text, sizeof text, "(0x%lx) %s : %ld",
                static_cast<unsigned long>(static_cast<uint32_t>(code_)), unit(),
                static_cast<long>(location_));
  return text;
}

}  // namespace pellam
