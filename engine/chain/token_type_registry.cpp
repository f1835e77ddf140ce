/*
 * Two maps under one lock tie token type names to ids, one for each direction of look-up. Register
 * is the one place that fills them, and the constructor uses it to claim ids 0 and 1 before anyone
 * else can ask. The standard types go in through the same path, guarded by a separate lock and a
 * count of their users.
 */
#include "engine/chain/token_type_registry.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace pellam::chain {
namespace {

constexpr std::uint32_t kIdCount = 256;

// Ids 2 to 42 in registration order; "Number" is registered again after
// "Word", which changes nothing.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 41> kStandardTypes = {{
    {"EndOfSentence", 2},
    {"Separator", 3},
    {"Newline", 4},
    {"Semicolon", 5},
    {"Dash", 6},
    {"NonClosingHyphen", 7},
    {"QuestionMark", 8},
    {"ExclamationMark", 9},
    {"OpenQuote", 10},
    {"CloseQuote", 11},
    {"OpenParen", 12},
    {"CloseParen", 13},
    {"OpenBracket", 14},
    {"CloseBracket", 15},
    {"OpenBrace", 16},
    {"CloseBrace", 17},
    {"Period", 18},
    {"Number", 19},
    {"Bullet", 20},
    {"Space", 21},
    {"Tab", 22},
    {"Word", 23},
    {"Number", 19},
    {"SingleOpenQuote", 24},
    {"SingleCloseQuote", 25},
    {"ContinueSentence", 26},
    {"NumberSequence", 27},
    {"PhoneNumber", 28},
    {"InternetName", 29},
    {"Colon", 30},
    {"IgnoredEndOfSentence", 31},
    {"Minus", 33},
    {"Plus", 34},
    {"UserCancel", 35},
    {"StopTranslating", 36},
    {"StartTranslating", 37},
    {"NoTranslate", 38},
    {"SkippedSent", 39},
    {"TokenBreak", 40},
    {"StartSelectionRegion", 41},
    {"EndSelectionRegion", 42},
}};

// Held while Register takes the registry's own lock, so the order is this lock first. Code holding
// the registry's lock must not take this one.
std::mutex standard_lock;
int standard_count = 0;

}  // namespace

TokenTypeRegistry& TokenTypeRegistry::Instance() {
  static TokenTypeRegistry registry;
  return registry;
}

TokenTypeRegistry::TokenTypeRegistry() {
  // The table is still empty, so the search for a free id stops at 0 at once. From then on an id
  // of 0 can only mean "pick one".
  Register("Bad", 0);
  Register("EOF", 1);
}

std::uint32_t TokenTypeRegistry::Register(std::string_view name, std::uint32_t id) {
  if (id >= kIdCount) throw std::invalid_argument("token type id out of range");
  std::lock_guard guard(lock_);
  // The name is looked up before the id is considered, so repeating a registration is harmless
  // even with a different id.
  if (auto found = ids_by_name_.find(name); found != ids_by_name_.end()) return found->second;
  // Scans upwards from 0 for the first gap. With just the built-in and standard types registered,
  // that is 32, which the standard table leaves out.
  if (id == 0) {
    while (id < kIdCount && names_by_id_.contains(id)) ++id;
    if (id == kIdCount) return 0;
  }
  // try_emplace keeps the name already stored for a taken id. The new name still maps to that id,
  // so it acts as an alias in FindByName.
  names_by_id_.try_emplace(id, name);
  ids_by_name_.emplace(std::string(name), id);
  return id;
}

std::uint32_t TokenTypeRegistry::FindByName(std::string_view name) const {
  std::lock_guard guard(lock_);
  auto found = ids_by_name_.find(name);
  return found == ids_by_name_.end() ? 0 : found->second;
}

std::string TokenTypeRegistry::NameOf(std::uint32_t id) const {
  std::lock_guard guard(lock_);
  auto found = names_by_id_.find(id);
  return found == names_by_id_.end() ? std::string() : found->second;
}

void RegisterStandardTokenTypes() {
  std::lock_guard guard(standard_lock);
  if (standard_count == 0) {
    TokenTypeRegistry& registry = TokenTypeRegistry::Instance();
    // The returned ids are ignored: a standard name registered earlier under another id keeps that
    // one.
    for (const auto& [name, id] : kStandardTypes) registry.Register(name, id);
  }
  ++standard_count;
}

void UnregisterStandardTokenTypes() {
  std::lock_guard guard(standard_lock);
  // Stops at 0, so surplus calls do no harm. A later registration from 0 walks the table again and
  // finds every name present.
  if (standard_count > 0) --standard_count;
}

}  // namespace pellam::chain
