// StyleList: the list of the current language pair's translation styles in
// the main window. One row per style of the style model, the first column
// showing the style's display name; further columns show the style fields
// that the user's stored column settings name. The column settings and the
// sort key live in the program's preference section: read when the list is
// made, written when it goes. Rows are always sorted ascending (the time
// columns by time, any other by the field's bytes, "OptionName" by the
// identifier); after each fill the first row is selected.
//
// Each row refers to its PreferencesData, which the style model owns; the
// list must be refilled (or cleared) before the model changes.
//
// Threading: the user-interface thread. Not guaranteed: the settings are
// written when the process ends without destroying the list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QTreeWidget>

#include "common/prefs/registry_interface.h"

namespace pellam::styles {

class EnginePrefsMap;
class PreferencesData;

class StyleList : public QTreeWidget {
 public:
  struct Column {
    std::string key;
    bool visible = true;
    int width = 200;
  };

  // `settings` (the program's preference section) outlives the list.
  StyleList(QWidget* parent, RegistryInterface* settings, int ui_index);
  ~StyleList() override;

  // Empties the list and fills it with the styles of `pair`.
  void SetStyles(std::string_view pair, const EnginePrefsMap& styles);
  // The selected style; null when none.
  PreferencesData* SelectedStyle() const;
  // Selects the row whose identifier the registry takes for `id`; false
  // when no row has it.
  bool SelectStyle(std::string_view id);

  const std::vector<Column>& columns() const { return columns_; }
  const std::string& sort_key() const { return sort_key_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ReadSettings();
  void WriteSettings();
  void RebuildColumns();
  void Sort();

  RegistryInterface* settings_;
  int ui_index_;
  std::vector<Column> columns_;
  std::string sort_key_;
};

}  // namespace pellam::styles
