// The process-wide table of token type names: which id a name stands for and
// which name an id has. Ids are 0..255, the range of a token's type byte.
// Thread-safe: one lock guards every registration and look-up. Names are never
// removed while the process runs.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace pellam::chain {

class TokenTypeRegistry {
 public:
  // The registry of the process; "Bad" (0) and "EOF" (1) are registered on
  // first use.
  static TokenTypeRegistry& Instance();

  TokenTypeRegistry(const TokenTypeRegistry&) = delete;
  TokenTypeRegistry& operator=(const TokenTypeRegistry&) = delete;

  // Registers `name` under `id` (0 asks for the lowest free id) and returns
  // the id the name now has. A name already registered keeps its id. An id
  // that another name holds keeps that first name in NameOf. Returns 0 when
  // id 0 is asked for and all 256 ids are taken. Throws std::invalid_argument
  // for an id above 255.
  std::uint32_t Register(std::string_view name, std::uint32_t id);

  // The id of `name`; 0 (the id of "Bad") when the name is not registered.
  [[nodiscard]] std::uint32_t FindByName(std::string_view name) const;

  // The first name registered for `id`; empty when there is none.
  [[nodiscard]] std::string NameOf(std::uint32_t id) const;

 private:
  TokenTypeRegistry();

  mutable std::mutex lock_;
  std::map<std::uint32_t, std::string> names_by_id_;
  std::map<std::string, std::uint32_t, std::less<>> ids_by_name_;
};

// Counted registration of the standard types 2 to 42: the first call
// registers them, later calls only count. Unregistering only counts down; the
// names stay for the life of the process.
void RegisterStandardTokenTypes();
void UnregisterStandardTokenTypes();

}  // namespace pellam::chain
