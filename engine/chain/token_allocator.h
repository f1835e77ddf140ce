// Issues the tokens of one chain: each new token gets the next serial, so
// that its text has a key of its own in the chain's TokenTextStore.
// Thread-safe: stages on different threads may draw from one allocator.
// Serials are never reused: past the allocator's last serial NewToken throws
// TokenSerialsExhausted instead of wrapping around and overwriting the texts
// of earlier tokens. The default last serial is out of reach of any input.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>

#include "engine/chain/token.h"

namespace pellam::chain {

// Thrown when a chain has issued every serial its allocator may issue.
class TokenSerialsExhausted : public std::runtime_error {
 public:
  TokenSerialsExhausted();
};

class TokenAllocator {
 public:
  // The highest serial a token can carry but one: the serial above it is left
  // out so that no issued token equals kNoToken.
  static constexpr Serial kLastSerial = SerialOf(kNoToken) - 1;

  // `last_serial`: the last serial NewToken issues (at most kLastSerial);
  // a smaller one lets a test reach the limit.
  explicit TokenAllocator(Serial last_serial = kLastSerial);
  TokenAllocator(const TokenAllocator&) = delete;
  TokenAllocator& operator=(const TokenAllocator&) = delete;

  // A token of `type` with the next serial; the first token has serial 1.
  // Throws TokenSerialsExhausted once the last serial has been issued.
  [[nodiscard]] Token NewToken(TokenType type);

 private:
  const Serial last_serial_;
  std::atomic<std::uint64_t> counter_{0};
};

}  // namespace pellam::chain
