// Collects everything between "StopTranslating" and "StartTranslating" into
// one "NoTranslate" token, recorded in the chain's no-translate database with
// the tokens it stands for, so that translation treats the region as one
// opaque unit and the output expands it again. Pairs may nest; only the
// outermost makes a token. The marker tokens themselves go no further. A
// region open at the end of input is closed before the end token.
//
// Borrows upstream, allocator and database; reads no texts. Runs on the
// thread that steps its chain. A "StartTranslating" without an open region is
// dropped and changes nothing.
#pragma once

#include <vector>

#include "engine/chain/filter.h"
#include "engine/chain/markup/compound_token_database.h"

namespace pellam::chain {

class NoTranslateFilter final : public Filter {
 public:
  NoTranslateFilter(Producer* upstream, TokenAllocator* allocator, CompoundTokenDatabase* database);
  Token Produce() override;

 private:
  void Close();

  TokenQueue output_;
  CompoundTokenDatabase* database_;
  std::vector<Token> collected_;
  int depth_ = 0;
};

}  // namespace pellam::chain
