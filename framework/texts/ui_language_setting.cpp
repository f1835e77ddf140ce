/*
 * Stores the process-wide UI-language index and calls listeners on both sides of the store, so
 * GetIndex still gives the old index inside OnChanging and the new one inside OnChanged.
 */
#include "framework/texts/ui_language_setting.h"

#include <algorithm>

namespace pellam::framework {

void UiLanguageSetting::SetIndex(int index) {
  const int old_index = GetIndex();
  // Both rounds walk this copy, so a listener that adds or removes listeners while being told
  // cannot invalidate the loops.
  const std::vector<Listener*> listeners = listeners_;
  for (Listener* listener : listeners) listener->OnChanging(old_index, index);
  index_.store(index, std::memory_order_relaxed);
  for (Listener* listener : listeners) listener->OnChanged(old_index, index);
}

void UiLanguageSetting::AddListener(Listener* listener) {
  listeners_.push_back(listener);
}

void UiLanguageSetting::RemoveListener(Listener* listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end()) listeners_.erase(it);
}

UiLanguageSetting& GetUiLanguageSetting() {
  static UiLanguageSetting setting;
  return setting;
}

}  // namespace pellam::framework
