// RecentResponses: a few responses kept for a moment so that the request
// that follows (the browser asking for the same page translated, after a
// redirect) reuses the fetch instead of asking the origin again. A slot is
// either being filled (the live fetch is shared) or holds a finished
// response; either is handed out once, and a finished one only within the
// window after it finished: its bytes are let go as the window ends (a
// worker thread waits for that while any slot holds bytes). A response is
// kept only up to a size limit: a fetch that grows past it gives its slot
// up and streams on without being kept. A full table gives up a random
// slot. Finished bytes are shared with the fetch that read them, never
// copied.
//
// Threading: any thread. Its lock is taken before an agent's own lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace pellam::web {

class FetchAgent;
class ResponseBytes;

class RecentResponses {
 public:
  static constexpr std::uint64_t kDefaultMaxBytes = 4 << 20;

  explicit RecentResponses(std::chrono::milliseconds window = std::chrono::seconds(30),
                           std::size_t slots = 5, std::uint64_t max_bytes = kDefaultMaxBytes);
  // Waits for the expiry worker to leave.
  ~RecentResponses();
  RecentResponses(const RecentResponses&) = delete;
  RecentResponses& operator=(const RecentResponses&) = delete;

  struct Reuse {
    std::shared_ptr<FetchAgent> agent;  // a fetch still running, read as one more reader, or
    std::shared_ptr<const ResponseBytes> bytes;  // a finished response
  };
  // Hands out the slot kept under `key`, and frees it.
  std::optional<Reuse> Take(const std::string& key);
  // Keeps the agent's response, unless one is kept under its key already or
  // it is past the size limit; true when kept.
  bool Offer(const std::shared_ptr<FetchAgent>& agent);
  // The agent ended or outgrew the limit: a slot it fills gets its bytes
  // (ok) or is freed.
  void Finished(const FetchAgent* agent, bool ok);
  bool Holds(const FetchAgent* agent) const;

 private:
  struct Slot {
    std::string key;
    std::shared_ptr<FetchAgent> filling;
    std::shared_ptr<const ResponseBytes> bytes;
    std::chrono::steady_clock::time_point finished_at;
  };
  bool Free(const Slot& slot, std::chrono::steady_clock::time_point now) const;
  // The expiry worker: frees slots as their windows end, while any holds bytes.
  void LetExpiredGo();

  const std::chrono::milliseconds window_;
  const std::uint64_t max_bytes_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  bool expiring_ = false;  // the expiry worker runs
  bool ending_ = false;    // the destructor waits for it
  std::minstd_rand random_{std::random_device{}()};
};

}  // namespace pellam::web
