/*
 * Keeps recent fetches in a fixed set of slots so that a later request for the same key can take
 * one over, running or finished. Offer enters a fetch, Finished swaps it for its bytes and starts
 * the window, and Take empties the slot as it hands the contents out. A background task clears
 * finished slots when their window ends.
 */
#include "web/recent_responses.h"

#include "web/fetch_agent.h"
#include "web/worker_threads.h"

namespace pellam::web {

RecentResponses::RecentResponses(std::chrono::milliseconds window, std::size_t slots,
                                 std::uint64_t max_bytes)
    : window_(window), max_bytes_(max_bytes), slots_(slots) {}

// The expiry task uses this object, so destruction wakes it and waits until it has cleared
// expiring_.
RecentResponses::~RecentResponses() {
  std::unique_lock lock(mutex_);
  ending_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !expiring_; });
}

bool RecentResponses::Free(const Slot& slot, std::chrono::steady_clock::time_point now) const {
  if (slot.filling) return false;
  return !slot.bytes || now - slot.finished_at > window_;
}

std::optional<RecentResponses::Reuse> RecentResponses::Take(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  for (Slot& slot : slots_) {
    if (Free(slot, now) || slot.key != key) continue;
    // The reader counts before the table lets go, so that a fetch that
    // outgrows the limit meanwhile sees someone reading it.
    if (slot.filling) slot.filling->AddReader();
    Reuse reuse{std::move(slot.filling), std::move(slot.bytes)};
    slot = Slot{};
    return reuse;
  }
  return std::nullopt;
}

bool RecentResponses::Offer(const std::shared_ptr<FetchAgent>& agent) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  Slot* chosen = nullptr;
  for (Slot& slot : slots_) {
    if (!Free(slot, now) && slot.key == agent->key()) return false;
    if (!chosen && Free(slot, now)) chosen = &slot;
  }
  // A kept fetch is finished whether or not its reader reads on.
  if (!agent->KeepUpTo(max_bytes_)) return false;
  // With no free slot a random one is overwritten, even one still filling; Finished then finds no
  // slot for that fetch and stores nothing. The modulo needs at least one slot.
  if (!chosen) chosen = &slots_[random_() % slots_.size()];
  *chosen = Slot{agent->key(), agent, nullptr, {}};
  return true;
}

void RecentResponses::Finished(const FetchAgent* agent, bool ok) {
  std::lock_guard lock(mutex_);
  for (Slot& slot : slots_) {
    if (slot.filling.get() != agent) continue;
    if (!ok) {
      slot = Slot{};
      continue;
    }
    slot.bytes = agent->Bytes();
    slot.finished_at = std::chrono::steady_clock::now();
    slot.filling.reset();
    // One task serves all slots, so another is posted only after the last has cleared the flag.
    if (!expiring_ && !ending_) {
      expiring_ = true;
      WorkerThreads().Post([this] { LetExpiredGo(); });
    }
  }
}

void RecentResponses::LetExpiredGo() {
  std::unique_lock lock(mutex_);
  while (!ending_) {
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> next;
    for (Slot& slot : slots_) {
      if (!slot.bytes || slot.filling) continue;
      if (Free(slot, now)) {
        slot = Slot{};
      } else if (!next || slot.finished_at < *next) {
        next = slot.finished_at;
      }
    }
    if (!next) break;
    // Free asks for more than the window: with 5000 ms, a slot finished at 0 is still held at 5000
    // and goes at 5001, hence the extra millisecond.
    changed_.wait_until(lock, *next + window_ + std::chrono::milliseconds(1));
  }
  expiring_ = false;
  changed_.notify_all();
}

bool RecentResponses::Holds(const FetchAgent* agent) const {
  std::lock_guard lock(mutex_);
  for (const Slot& slot : slots_) {
    if (slot.filling.get() == agent) return true;
  }
  return false;
}

}  // namespace pellam::web
