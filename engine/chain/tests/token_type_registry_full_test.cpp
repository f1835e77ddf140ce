// Fills the process-wide registry, so it runs in a process of its own.
#include <gtest/gtest.h>

#include <string>

#include "engine/chain/token_type_registry.h"

namespace pellam::chain {
namespace {

TEST(TokenTypeRegistry, FullRegistryAnswersZero) {
  TokenTypeRegistry& registry = TokenTypeRegistry::Instance();
  for (int i = 2; i < 256; ++i) {
    EXPECT_EQ(registry.Register("Filler" + std::to_string(i), 0), static_cast<std::uint32_t>(i));
  }
  EXPECT_EQ(registry.Register("OneTooMany", 0), 0u);
  EXPECT_EQ(registry.FindByName("OneTooMany"), 0u);
  EXPECT_EQ(registry.NameOf(0), "Bad");
}

}  // namespace
}  // namespace pellam::chain
