// Remembers, for each compound token (one token standing for a run of
// tokens: a character reference, a run that must not be translated), the
// tokens it stands for, so that the stages at the end of a chain can expand
// it again. Keyed by the token's serial: the type byte plays no part.
//
// One database belongs to one chain on one thread: no lock. An entry is kept
// until Remove or the database's end; callers pass and receive copies of the
// lists.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/chain/token.h"

namespace pellam::chain {

class CompoundTokenDatabase {
 public:
  CompoundTokenDatabase() = default;
  CompoundTokenDatabase(const CompoundTokenDatabase&) = delete;
  CompoundTokenDatabase& operator=(const CompoundTokenDatabase&) = delete;
  virtual ~CompoundTokenDatabase() = default;

  // Stores the parts of `token` unless its serial has parts already.
  virtual void Add(Token token, std::vector<Token> parts);
  // Appends one part to `token`'s list, starting the list when there is none.
  virtual void Append(Token token, Token part);
  // Replaces `parts` with a copy of `token`'s list and returns true; false,
  // with `parts` untouched, when the serial has no list.
  [[nodiscard]] bool GetParts(Token token, std::vector<Token>& parts) const;
  // Forgets `token`'s list, when it has one.
  void Remove(Token token);

 private:
  // Hashed: entries are only ever looked up by serial, never walked.
  std::unordered_map<Serial, std::vector<Token>> lists_;
};

}  // namespace pellam::chain
