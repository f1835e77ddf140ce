// RecentResponses: a few responses kept for a moment so that the request
// that follows (the browser asking for the same page translated, after a
// redirect) reuses the fetch instead of asking the origin again. A slot is
// either being filled (the live fetch is shared) or holds a finished
// response; either is handed out once, and a finished one only within the
// window after it finished. A full table gives up a random slot.
//
// Threading: any thread. Its lock is taken before an agent's own lock.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace pellam::web {

class FetchAgent;

class RecentResponses {
 public:
  explicit RecentResponses(std::chrono::milliseconds window = std::chrono::seconds(30),
                           std::size_t slots = 5);

  struct Reuse {
    std::shared_ptr<FetchAgent> agent;  // a fetch still running, or
    std::string bytes;                  // a finished response
  };
  // Hands out the slot kept under `key`, and frees it.
  std::optional<Reuse> Take(const std::string& key);
  // Keeps the agent's response unless one is kept under its key already.
  void Offer(const std::shared_ptr<FetchAgent>& agent);
  // The agent ended: a slot it fills gets its bytes (ok) or is freed.
  void Finished(const FetchAgent* agent, bool ok);
  bool Holds(const FetchAgent* agent) const;

 private:
  struct Slot {
    std::string key;
    std::shared_ptr<FetchAgent> filling;
    std::optional<std::string> bytes;
    std::chrono::steady_clock::time_point finished_at;
  };
  bool Free(const Slot& slot, std::chrono::steady_clock::time_point now) const;

  const std::chrono::milliseconds window_;
  mutable std::mutex mutex_;
  std::vector<Slot> slots_;
  std::minstd_rand random_{std::random_device{}()};
};

}  // namespace pellam::web
