// Issues the tokens of one chain: each new token gets the next serial, so
// that its text has a key of its own in the chain's TokenTextStore.
// Thread-safe: stages on different threads may draw from one allocator.
// Serials are never reused: past the last serial a 24-bit token can carry,
// NewToken throws TokenSerialsExhausted instead of wrapping around and
// overwriting the texts of earlier tokens.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>

#include "engine/chain/token.h"

namespace pellam::chain {

// Thrown when a chain has issued every serial a token can carry.
class TokenSerialsExhausted : public std::runtime_error {
 public:
  TokenSerialsExhausted();
};

class TokenAllocator {
 public:
  // The last serial NewToken issues. The serial above it is left out so that
  // no issued token equals kNoToken.
  static constexpr std::uint32_t kLastSerial = 0xFFFFFEu;

  TokenAllocator() = default;
  TokenAllocator(const TokenAllocator&) = delete;
  TokenAllocator& operator=(const TokenAllocator&) = delete;

  // A token of `type` with the next serial; the first token has serial 1.
  // Throws TokenSerialsExhausted once kLastSerial has been issued.
  [[nodiscard]] Token NewToken(TokenType type);

 private:
  std::atomic<std::uint64_t> counter_{0};
};

}  // namespace pellam::chain
