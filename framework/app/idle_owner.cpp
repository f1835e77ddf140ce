#include "framework/app/idle_owner.h"

#include <algorithm>

namespace pellam::framework {

bool IdleOwner::OnIdle() {
  bool more = false;
  const std::vector<Idler*> idlers = idlers_;
  for (Idler* idler : idlers) {
    // One removed meanwhile may be gone already: an idler's wait serves
    // incoming calls, and one of them may have closed its window.
    if (std::find(idlers_.begin(), idlers_.end(), idler) == idlers_.end()) continue;
    more = idler->OnIdle() || more;
  }
  return more;
}

void IdleOwner::AddIdler(Idler* idler) {
  idlers_.push_back(idler);
}

void IdleOwner::RemoveIdler(Idler* idler) {
  auto it = std::find(idlers_.begin(), idlers_.end(), idler);
  if (it != idlers_.end()) idlers_.erase(it);
}

void IdleOwner::RemoveAllIdlers() {
  idlers_.clear();
}

}  // namespace pellam::framework
