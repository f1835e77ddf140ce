// The translation options a language pair's styles carry, as the option
// pages and the style summary show them: per pair a table of rows, each a
// preference key with its name and its value codes with their display
// texts and explanations, in the user-interface language (0 English, any
// other Japanese).
// Only "English to Japanese", "Japanese to English", "ChineseS to Japanese"
// and "ChineseT to Japanese" have options this program edits.
//
// Immutable static data; any thread.
#pragma once

#include <span>
#include <string_view>

namespace pellam::styles {

struct OptionValue {
  std::string_view code;
  std::string_view english;
  std::string_view japanese;
  std::string_view english_explanation;
  std::string_view japanese_explanation;
};

struct OptionRow {
  std::string_view key;
  std::string_view english;
  std::string_view japanese;
  std::span<const OptionValue> values;
};

class OptionTable {
 public:
  // The pair's table; empty for a pair without editable options.
  static OptionTable ForPair(std::string_view pair);

  bool empty() const { return rows_.empty(); }
  std::span<const OptionRow> rows() const { return rows_; }
  std::string_view GetOptionName(std::size_t row, int ui_index) const;
  // The display text of a value code; empty for a code the row does not
  // have (the ASCII-spacing option shows every code but "1" as its first).
  std::string_view GetValueText(std::size_t row, std::string_view code, int ui_index) const;
  // The index of a value code in its row, as GetValueText reads codes; -1
  // for a code the row does not have.
  int ValueIndex(std::size_t row, std::string_view code) const;
  // The explanation of a row's value; empty outside the table. Lines are
  // separated by CR LF.
  std::string_view GetExplanation(std::size_t row, int value, int ui_index) const;

 private:
  explicit OptionTable(std::span<const OptionRow> rows) : rows_(rows) {}
  std::span<const OptionRow> rows_;
};

}  // namespace pellam::styles
