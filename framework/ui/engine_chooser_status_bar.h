// EngineChooserStatusBar: a frame window's status bar whose panes can host
// the language-pair chooser button and the style chooser button with the
// style-manager entry. The panes are given as indicator ids; the pane of
// kPairIndicator hosts the pair button, that of kStyleIndicator the style
// button (indicator ids of their own are plain text panes). The buttons
// are made the first time an owner is given while their panes exist and
// live as long as the bar; their tooltips are the prompt texts of their
// control ids (kPairButtonId, kStyleButtonId).
//
// Threading: the user-interface thread. Not guaranteed: a button fits its
// pane (a button is wider than the default pane and overlaps the next).
#pragma once

#include <span>
#include <vector>

#include <QLabel>
#include <QStatusBar>

#include "framework/choosers/option_chooser.h"

namespace pellam::framework {

class EngineChooserButton;
class OptionChooserButtonSupportEngineOptions;

class EngineChooserStatusBar : public QStatusBar {
 public:
  static constexpr int kPairIndicator = 23401;
  static constexpr int kStyleIndicator = 23402;
  static constexpr int kPairButtonId = 813;
  static constexpr int kStyleButtonId = 814;
  static constexpr int kDefaultPaneWidths = -1;
  static constexpr int kDefaultPairPaneWidth = 23;
  static constexpr int kDefaultStylePaneWidth = 59;
  // What a pane adds around its width: its frame and the gap to the next.
  static constexpr int kPaneBorder = 6;

  // `pane_width` sets both chooser panes; kDefaultPaneWidths gives each its
  // own default.
  explicit EngineChooserStatusBar(QWidget* parent, int pane_width = kDefaultPaneWidths);

  // Makes one pane per indicator id (the first one stretches), then sets
  // the owner (null: no buttons yet).
  void Create(OptionChooser::Owner* owner, std::span<const int> indicators);
  // Makes the buttons whose panes exist when `owner` is given, and hands
  // the owner to each button when it differs from the button's or when
  // forced.
  void SetOwner(OptionChooser::Owner* owner, bool force);
  // Sets the pane's width (kPaneBorder excluded) to the text's width in the bar's font, or to
  // `minimum_width` when that is wider; the text itself is left alone.
  void FitPaneToText(int index, const QString& text, int minimum_width);

  // The tooltip of a control: its prompt text after the first line break,
  // at most 79 characters; empty without a line break.
  static QString TooltipText(int control_id);

  QLabel* pane(int index) const { return panes_.at(index); }
  int pair_pane() const { return pair_pane_; }
  int style_pane() const { return style_pane_; }
  EngineChooserButton* pair_button() const { return pair_button_; }
  OptionChooserButtonSupportEngineOptions* style_button() const { return style_button_; }

 protected:
  // The buttons, not yet shown; a derived bar may make them otherwise.
  virtual EngineChooserButton* CreatePairButton();
  virtual OptionChooserButtonSupportEngineOptions* CreateStyleButton();
  // Gives a chooser button its tooltip when it asks for one.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PositionChoosers();

  int pane_width_;
  std::vector<QLabel*> panes_;
  int pair_pane_ = -1;
  int style_pane_ = -1;
  EngineChooserButton* pair_button_ = nullptr;
  OptionChooserButtonSupportEngineOptions* style_button_ = nullptr;
};

}  // namespace pellam::framework
