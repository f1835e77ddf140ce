// OptionsPage: the modal page on which the user sets the translation
// options of one style of a pair with editable options (OptionTable): a
// two-column list, one row per option with its current value, and an
// explanation box for the focused row's value. A click on the value of the
// current row, or F4, drops down the option's values (the current one
// checked); the chosen one shows at once with its explanation.
//
// The page opens on the style's values; a value the style lacks, or does
// not know, is the engine's default value, so nothing carries over from a
// style edited before. OK writes every option into the style's preferences
// object (storing the style is the caller's business); Cancel writes
// nothing.
//
// Threading: the user-interface thread, which calls the preferences objects.
// Not guaranteed: every option written when the object refuses one (its
// alert is shown, the page stays open and the object may hold the options
// written before).
#pragma once

#include <string_view>
#include <vector>

#include <QDialog>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "styles/app/option_tables.h"

namespace pellam::styles {

class OptionsPage final : public QDialog {
 public:
  // `preferences`: the style's object; `defaults`: the engine's default
  // preferences (may be null: a row then starts on its first value). Both
  // are kept for the page's life.
  OptionsPage(QWidget* parent, int ui_index, std::string_view pair, IDispatch* preferences,
              IDispatch* defaults);

  // Whether the pair has options this page edits.
  static bool HasPage(std::string_view pair) { return !OptionTable::ForPair(pair).empty(); }

  // Drops down the values of `row` under its value cell and applies the one
  // chosen.
  void ShowValueMenu(int row);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void LoadFromStyle(IDispatch* defaults);
  void OnOk();
  void SetValue(int row, int value);
  void ShowExplanation(int row);

  int ui_index_;
  OptionTable table_;
  ComPtr<IDispatch> preferences_;
  std::vector<int> selected_;  // per row, the index of its value
  QTreeWidget* list_;
  QPlainTextEdit* explanation_;
};

}  // namespace pellam::styles
