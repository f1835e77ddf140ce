#include "web/recent_responses.h"

#include "web/fetch_agent.h"

namespace pellam::web {

RecentResponses::RecentResponses(std::chrono::milliseconds window, std::size_t slots)
    : window_(window), slots_(slots) {}

bool RecentResponses::Free(const Slot& slot, std::chrono::steady_clock::time_point now) const {
  if (slot.filling) return false;
  return !slot.bytes || now - slot.finished_at > window_;
}

std::optional<RecentResponses::Reuse> RecentResponses::Take(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  for (Slot& slot : slots_) {
    if (Free(slot, now) || slot.key != key) continue;
    Reuse reuse{std::move(slot.filling), slot.bytes ? std::move(*slot.bytes) : std::string()};
    slot = Slot{};
    return reuse;
  }
  return std::nullopt;
}

void RecentResponses::Offer(const std::shared_ptr<FetchAgent>& agent) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  Slot* chosen = nullptr;
  for (Slot& slot : slots_) {
    if (!Free(slot, now) && slot.key == agent->key()) return;
    if (!chosen && Free(slot, now)) chosen = &slot;
  }
  if (!chosen) chosen = &slots_[random_() % slots_.size()];
  *chosen = Slot{agent->key(), agent, std::nullopt, {}};
  // A kept fetch is finished whether or not its reader reads on.
  agent->ContinueInBackground();
}

void RecentResponses::Finished(const FetchAgent* agent, bool ok) {
  std::lock_guard lock(mutex_);
  for (Slot& slot : slots_) {
    if (slot.filling.get() != agent) continue;
    if (ok) {
      slot.bytes = agent->Bytes();
      slot.finished_at = std::chrono::steady_clock::now();
      slot.filling.reset();
    } else {
      slot = Slot{};
    }
  }
}

bool RecentResponses::Holds(const FetchAgent* agent) const {
  std::lock_guard lock(mutex_);
  for (const Slot& slot : slots_) {
    if (slot.filling.get() == agent) return true;
  }
  return false;
}

}  // namespace pellam::web
