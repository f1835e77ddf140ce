// ScriptConversionTable: what script conversion toward one target makes of
// each UTF-16 unit, remembered the first time the unit is converted, so that
// a text costs one table look-up per unit instead of library calls. The
// conversion of a unit depends on the unit alone; units that no conversion
// changes (ASCII, kana, general and CJK punctuation) are not looked up at all.
// Threading: used under the engine lock only.
// Not guaranteed: a table outlives a change of the script libraries only if
// cleared with them (Clear).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace pellam::engine {

class ScriptConversionTable {
 public:
  // Units that script conversion leaves as they are.
  static bool CannotChange(char16_t unit) {
    return unit < 0x80 || (unit >= 0x2000 && unit <= 0x206F) ||
           (unit >= 0x3000 && unit <= 0x30FF) || (unit >= 0xFF61 && unit <= 0xFF9F);
  }

  // Appends what `convert` (a function of the unit, giving its conversion)
  // makes of `unit`, calling it only the first time the table sees the unit.
  template <typename Convert>
  void Append(char16_t unit, std::u16string& out, Convert&& convert) {
    if (CannotChange(unit)) {
      out.push_back(unit);
      return;
    }
    if (filled_.empty()) {
      filled_.assign(kUnits, false);
      single_.assign(kUnits, u'\0');
    }
    if (!filled_[unit]) Remember(unit, convert(unit));
    if (single_[unit] != u'\0') {
      out.push_back(single_[unit]);
    } else {
      out += longer_.at(unit);
    }
  }

  // Forgets every unit.
  void Clear();

 private:
  static constexpr std::size_t kUnits = 0x10000;
  void Remember(char16_t unit, std::u16string converted);

  std::vector<bool> filled_;
  std::vector<char16_t> single_;  // the conversion when it is one unit other than NUL
  std::unordered_map<char16_t, std::u16string> longer_;  // any other conversion
};

}  // namespace pellam::engine
