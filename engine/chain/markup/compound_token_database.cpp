/*
 * Files part lists in a hash map under each token's serial, so tokens differing only in type share
 * one list.
 */
#include "engine/chain/markup/compound_token_database.h"

namespace pellam::chain {

void CompoundTokenDatabase::Add(Token token, std::vector<Token> parts) {
  // try_emplace keeps an earlier list: adding {a}, then {b}, leaves {a}.
  lists_.try_emplace(SerialOf(token), std::move(parts));
}

void CompoundTokenDatabase::Append(Token token, Token part) {
  lists_[SerialOf(token)].push_back(part);
}

bool CompoundTokenDatabase::GetParts(Token token, std::vector<Token>& parts) const {
  const auto found = lists_.find(SerialOf(token));
  if (found == lists_.end()) return false;
  parts = found->second;
  return true;
}

void CompoundTokenDatabase::Remove(Token token) {
  lists_.erase(SerialOf(token));
}

}  // namespace pellam::chain
