#include "engine/chain/token_allocator.h"

namespace pellam::chain {

TokenSerialsExhausted::TokenSerialsExhausted()
    : std::runtime_error(
          "the text is too long to process in one piece: it needs more than 16,777,214 tokens") {}

Token TokenAllocator::NewToken(TokenType type) {
  // A 64-bit counter cannot wrap in practice, so every call past the limit
  // keeps failing.
  std::uint64_t serial = counter_.fetch_add(1, std::memory_order_relaxed) + 1;
  if (serial > kLastSerial) throw TokenSerialsExhausted();
  return MakeToken(type, static_cast<std::uint32_t>(serial));
}

}  // namespace pellam::chain
