#include "engine/chain/token_allocator.h"

#include <algorithm>

namespace pellam::chain {

TokenSerialsExhausted::TokenSerialsExhausted()
    : std::runtime_error(
          "the text is too long to process in one piece: it needs more tokens "
          "than the chain may issue") {}

TokenAllocator::TokenAllocator(Serial last_serial)
    : last_serial_(std::min(last_serial, kLastSerial)) {}

Token TokenAllocator::NewToken(TokenType type) {
  // The counter stops far below its own limit (2^64), so every call past the
  // last serial keeps failing.
  const std::uint64_t serial = counter_.fetch_add(1, std::memory_order_relaxed) + 1;
  if (serial > last_serial_) throw TokenSerialsExhausted();
  return MakeToken(type, serial);
}

}  // namespace pellam::chain
