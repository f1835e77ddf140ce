// The consuming side of a chain stage: knows the upstream producer it pulls
// from. The upstream is borrowed, never owned, and may be replaced any time
// before the first pull. A stage runs on the thread that steps its chain.
#pragma once

#include <stdexcept>

#include "engine/chain/producer.h"
#include "engine/chain/token.h"

namespace pellam::chain {

class Consumer {
 public:
  virtual ~Consumer() = default;
  Consumer(const Consumer&) = delete;
  Consumer& operator=(const Consumer&) = delete;

  virtual Producer* GetUpstream() const { return upstream_; }
  virtual void SetUpstream(Producer* upstream) { upstream_ = upstream; }

 protected:
  explicit Consumer(Producer* upstream = nullptr) : upstream_(upstream) {}

  // The next token of the upstream. A stage left unconnected is a wiring
  // fault of the chain's owner: std::logic_error rather than a crash.
  Token PullUpstream() {
    if (!upstream_) throw std::logic_error("chain stage pulled before it was connected");
    return upstream_->Produce();
  }

 private:
  Producer* upstream_;
};

}  // namespace pellam::chain
