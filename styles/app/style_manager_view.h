// StyleManagerView: the main window's client area. On the left the style
// list of the current language pair, on the right the summary of the
// selected style; a pair that no single engine serves (a composite pair)
// gets a tab per leg above the summary, and the summary shows the chosen
// leg's preferences. The list is W / 2 wide, at most 200 pixels.
//
// A style is selected by identifier through a queued request (SelectStyle),
// so that callers return before the list changes; identifiers compare as
// the registry compares them (CompareStyleIds).
//
// Threading: the user-interface thread. The style model passed to ShowPair
// must outlive the view's use of it (until the next ShowPair).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QListWidget>
#include <QTabBar>
#include <QWidget>

#include "common/prefs/registry_interface.h"

namespace pellam::styles {

class EnginePrefsMap;
class PreferencesData;
class StyleList;

class StyleManagerView : public QWidget {
 public:
  // The identifier a query answers when no style is selected.
  static constexpr std::string_view kNoSelection = "________";

  StyleManagerView(QWidget* parent, RegistryInterface* settings, int ui_index);

  // Called with the selection or tab after every change (the window's 32792).
  void SetSelectionListener(std::function<void()> listener) { on_selection_ = std::move(listener); }

  // Shows the pair's styles: its tabs (one, or one per leg when `pair` is
  // not in `direct_pairs`; an empty `direct_pairs` makes every pair
  // composite), the list filled from `styles`, the first style selected.
  void ShowPair(std::string_view pair, const EnginePrefsMap& styles,
                const std::vector<std::string>& direct_pairs);
  // Queues the selection of `id`; when no style has it, nothing changes
  // and the pending code stays.
  void SelectStyle(int command_code, std::string_view id);
  // Builds the summary of the selected style again (its files changed).
  void RefreshSummary();

  std::string SelectedStyle() const;
  const std::string& current_leg() const { return current_leg_; }
  const std::vector<std::string>& legs() const { return legs_; }
  int pending_code() const { return pending_code_; }
  // How often the summary was built: each build asks the engine anew.
  int summary_builds() const { return summary_builds_; }

  StyleList* style_list() const { return list_; }
  QListWidget* summary() const { return summary_; }
  QTabBar* tabs() const { return tabs_; }

  // The legs of a pair "<S> to <T>" through its pivot.
  static std::vector<std::string> LegsOf(std::string_view pair,
                                         const std::vector<std::string>& direct_pairs);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();
  void ShowSummary(const PreferencesData* style);
  void HandleSelection();

  int ui_index_;
  StyleList* list_;
  QTabBar* tabs_;
  QListWidget* summary_;
  std::vector<std::string> legs_;
  std::string current_leg_;
  int pending_code_ = 0;
  int summary_builds_ = 0;
  std::string pending_id_;
  std::function<void()> on_selection_;
};

}  // namespace pellam::styles
