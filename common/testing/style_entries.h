// Styles for tests of the style record's limits: many entries with distinct
// names, and entries whose texts are as long as a record allows. Header
// only; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "common/style/preference_table.h"
#include "common/style/style_record.h"

namespace pellam::engine::testing {

// `count` entries named "Entry_<n>", with file URLs as values.
inline PreferenceTable::Entries NumberedEntries(std::size_t count) {
  PreferenceTable::Entries entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string digits = std::to_string(i);
    const std::u16string n(digits.begin(), digits.end());
    entries.emplace(u"Entry_" + n, u"file:///User" + n + u".zdujct");
  }
  return entries;
}

// `count` entries whose names and values are kMaxTextUnits long: from 41
// on, their record is longer than kMaxBytes.
inline PreferenceTable::Entries LongestEntries(std::size_t count) {
  PreferenceTable::Entries entries;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string name(StyleRecord::kMaxTextUnits, u'n');
    name.back() = static_cast<char16_t>(u'A' + i);
    entries.emplace(std::move(name), std::u16string(StyleRecord::kMaxTextUnits, u'v'));
  }
  return entries;
}

}  // namespace pellam::engine::testing
