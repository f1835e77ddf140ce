/*
 * Holds a style's preferences in a sorted map; the mutators report their effective changes through
 * IncrementChangeCount, which keeps the count and the dirty flag in step.
 */
#include "common/style/preference_table.h"

#include <utility>

namespace pellam {

std::optional<std::u16string> PreferenceTable::Get(std::u16string_view name) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void PreferenceTable::Put(std::u16string_view name, std::u16string_view value) {
  auto it = entries_.find(name);
  if (it != entries_.end()) {
    // Writing back an equal value must not look like an edit to a client that watches the count.
    if (it->second == value) return;
    it->second = value;
  } else {
    entries_.emplace(name, value);
  }
  IncrementChangeCount();
}

bool PreferenceTable::Clear(std::u16string_view name) {
  auto it = entries_.find(name);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  IncrementChangeCount();
  return true;
}

void PreferenceTable::ClearAll() {
  if (entries_.empty()) return;
  entries_.clear();
  IncrementChangeCount();
}

void PreferenceTable::Replace(Entries entries) {
  // The old entries are not compared, so even an identical set counts as a change.
  entries_ = std::move(entries);
  IncrementChangeCount();
}

std::vector<std::u16string> PreferenceTable::Names() const {
  std::vector<std::u16string> names;
  names.reserve(entries_.size());
  for (const auto& [name, value] : entries_) names.push_back(name);
  return names;
}

void PreferenceTable::IncrementChangeCount() {
  dirty_ = true;
  // Wraps from 4294967295 to 0, so compare counts for equality, not order.
  ++change_count_;
}

}  // namespace pellam
