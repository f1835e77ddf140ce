// One translation style's preferences: an ordered map from name to value,
// with the change count and dirty flag that clients watch.
//
// Names sort by UTF-16 code unit as unsigned numbers, a proper prefix first,
// case-sensitively. Every effective change (a put that adds or changes a
// value, a clear of a present name, a clear-all of a non-empty table, a
// replacement of the whole table) adds 1 to the change count and marks the
// table dirty; only ClearDirty clears the flag. Not thread-safe: the owner
// serialises access.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam {

class PreferenceTable {
 public:
  using Entries = std::map<std::u16string, std::u16string, std::less<>>;

  PreferenceTable() = default;

  // The value of `name`, or nothing when the table does not hold it.
  [[nodiscard]] std::optional<std::u16string> Get(std::u16string_view name) const;
  // Stores `value` under `name`; an equal value already stored changes nothing.
  void Put(std::u16string_view name, std::u16string_view value);
  // Removes `name`; false (and no change) when the table does not hold it.
  [[nodiscard]] bool Clear(std::u16string_view name);
  void ClearAll();
  // Replaces every entry at once, as a successful load does.
  void Replace(Entries entries);

  const Entries& entries() const { return entries_; }
  std::vector<std::u16string> Names() const;

  std::uint32_t change_count() const { return change_count_; }
  bool dirty() const { return dirty_; }
  void IncrementChangeCount();
  void ClearDirty() { dirty_ = false; }

 private:
  Entries entries_;
  bool dirty_ = false;
  std::uint32_t change_count_ = 0;
};

}  // namespace pellam
