/*
 * Keeps a one-unit conversion in a flat array and any other, even an empty one, in a map, with NUL
 * marking the detour.
 */
#include "engine/server/binding/script_conversion_table.h"

namespace pellam::engine {

void ScriptConversionTable::Remember(char16_t unit, std::u16string converted) {
  if (converted.size() == 1 && converted[0] != u'\0') {
    single_[unit] = converted[0];
  } else {
    single_[unit] = u'\0';
    longer_[unit] = std::move(converted);
  }
  filled_[unit] = true;
}

void ScriptConversionTable::Clear() {
  filled_.clear();
  single_.clear();
  longer_.clear();
}

}  // namespace pellam::engine
