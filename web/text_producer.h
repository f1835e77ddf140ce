// TextProducer: the first stage of the proxy's page chains. Each piece of
// text its reader gives becomes one "Word" token (the SGML tokenizer
// re-scans the characters of its upstream's words); an empty piece ends
// the input and every later call gives an end token.
// Runs on the thread that steps its chain; what the reader raises passes out.
#pragma once

#include <functional>
#include <string>

#include "engine/chain/producer.h"

namespace pellam::web {

class TextProducer final : public chain::Producer {
 public:
  using Reader = std::function<std::u16string()>;
  TextProducer(Reader reader, chain::TokenAllocator* allocator, chain::TokenTextStore* store)
      : Producer(allocator, store), reader_(std::move(reader)) {}
  chain::Token Produce() override;

 private:
  Reader reader_;
  bool ended_ = false;
};

}  // namespace pellam::web
