/*
 * Lays chooser buttons over the panes of a status bar and keeps them there. Create makes the
 * panes, notes which ones belong to the language pair and the style, and calls SetOwner, which
 * sizes those panes, makes missing buttons once there is an owner and hands the owner on to them.
 * The buttons are children of the bar but not part of its layout, so resizeEvent and the event
 * filter call PositionChoosers when the bar is resized or a pane moves or changes size.
 */
#include "framework/ui/engine_chooser_status_bar.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>

#include "framework/texts/ui_texts.h"
#include "framework/ui/engine_chooser_button.h"
#include "framework/ui/option_chooser_button_support_engine_options.h"

namespace pellam::framework {

namespace {

constexpr QSize kPairButtonSize(28, 16);
constexpr QSize kStyleButtonSize(64, 16);
constexpr int kTooltipLength = 79;
constexpr char kControlIdProperty[] = "pellamControlId";

}  // namespace

EngineChooserStatusBar::EngineChooserStatusBar(QWidget* parent, int pane_width)
    : QStatusBar(parent), pane_width_(pane_width) {}

void EngineChooserStatusBar::Create(OptionChooser::Owner* owner, std::span<const int> indicators) {
  for (std::size_t i = 0; i < indicators.size(); ++i) {
    auto* pane = new QLabel(this);
    pane->setObjectName(QString::number(indicators[i]));
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    if (i == 0) {
      addWidget(pane, 1);
    } else {
      addPermanentWidget(pane);
    }
    pane->installEventFilter(this);
    panes_.push_back(pane);
  }
  const auto index_of = [&](int id) {
    const auto found = std::find(indicators.begin(), indicators.end(), id);
    return found == indicators.end() ? -1 : static_cast<int>(found - indicators.begin());
  };
  // panes_ was filled in the order of `indicators`, so the index found serves for both; -1 means
  // the bar has no such pane. SetOwner reads both indexes, so they are set before it is called.
  pair_pane_ = index_of(kPairIndicator);
  style_pane_ = index_of(kStyleIndicator);
  SetOwner(owner, false);
}

void EngineChooserStatusBar::SetOwner(OptionChooser::Owner* owner, bool force) {
  const auto size_pane = [&](int index, int default_width) {
    if (index < 0) return;
    panes_[index]->setFixedWidth((pane_width_ == kDefaultPaneWidths ? default_width : pane_width_) +
                                 kPaneBorder);
    // This does not disable the button above the pane, which is a child of the bar and not of the
    // pane.
    panes_[index]->setEnabled(false);
  };
  size_pane(pair_pane_, kDefaultPairPaneWidth);
  size_pane(style_pane_, kDefaultStylePaneWidth);

  if (owner) {
    const auto prepare = [this](QWidget* button, int control_id, QSize size) {
      button->setProperty(kControlIdProperty, control_id);
      button->setObjectName(QString::number(control_id));
      button->resize(size);
      button->installEventFilter(this);
      button->show();
    };
    // Made on the first call with an owner and kept afterwards: a later null owner is passed on to
    // the button but does not remove it.
    if (pair_pane_ >= 0 && !pair_button_) {
      pair_button_ = CreatePairButton();
      prepare(pair_button_, kPairButtonId, kPairButtonSize);
    }
    if (style_pane_ >= 0 && !style_button_) {
      style_button_ = CreateStyleButton();
      prepare(style_button_, kStyleButtonId, kStyleButtonSize);
    }
    PositionChoosers();
  }
  if (pair_button_ && (force || pair_button_->owner() != owner)) {
    pair_button_->SetOwner(owner, force);
  }
  if (style_button_ && (force || style_button_->owner() != owner)) {
    style_button_->SetOwner(owner, force);
  }
}

EngineChooserButton* EngineChooserStatusBar::CreatePairButton() {
  return new EngineChooserButton(this);
}

OptionChooserButtonSupportEngineOptions* EngineChooserStatusBar::CreateStyleButton() {
  return new OptionChooserButtonSupportEngineOptions(this);
}

void EngineChooserStatusBar::PositionChoosers() {
  // The buttons sit at the top-left corner of their panes, above them.
  if (pair_button_) {
    // Pane and button have the bar as their common parent, so the pane's geometry is used without
    // conversion.
    pair_button_->move(panes_[pair_pane_]->geometry().topLeft());
    pair_button_->raise();
  }
  if (style_button_) {
    style_button_->move(panes_[style_pane_]->geometry().topLeft());
    style_button_->raise();
  }
}

void EngineChooserStatusBar::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  PositionChoosers();
}

void EngineChooserStatusBar::FitPaneToText(int index, const QString& text, int minimum_width) {
  QLabel* pane = panes_.at(index);
  const int width = QFontMetrics(font()).horizontalAdvance(text);
  pane->setFixedWidth(std::max(width, minimum_width) + kPaneBorder);
}

// Takes the part of the prompt after its first line break: "Open\nOpen a file" gives "Open a
// file", cut at 79 characters. Without a line break the tooltip is empty.
QString EngineChooserStatusBar::TooltipText(int control_id) {
  const QString prompt = QString::fromStdU16String(GetCommandPromptText(control_id));
  const qsizetype line_break = prompt.indexOf(QLatin1Char('\n'));
  if (line_break < 0) return {};
  return prompt.mid(line_break + 1).left(kTooltipLength);
}

bool EngineChooserStatusBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
    // A pane moved by the bar's layout takes its button along.
    if (auto* pane = qobject_cast<QLabel*>(watched)) {
      // The buttons are watched too, but they are not in panes_, so moving them in
      // PositionChoosers does not start it again.
      if (std::find(panes_.begin(), panes_.end(), pane) != panes_.end()) PositionChoosers();
    }
  } else if (event->type() == QEvent::ToolTip) {
    if (auto* button = qobject_cast<QWidget*>(watched)) {
      // The filter sees the event before the button does, so the button shows the text looked up
      // just now.
      button->setToolTip(TooltipText(button->property(kControlIdProperty).toInt()));
    }
  }
  return QStatusBar::eventFilter(watched, event);
}

}  // namespace pellam::framework
