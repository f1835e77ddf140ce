// OptionChooserButton: the style chooser as a small framed button showing
// the current style's display name (shortened with "..." to fit; the
// in-document style in blue). Pressing it with either mouse button re-reads
// the owner's pair, styles and style and opens the style menu
// (OptionChooserMenu); the style chosen there is handed to the owner.
// Derived buttons append their own items to the menu (AddExtraItems).
//
// Threading: the user-interface thread. Not guaranteed: a failure while
// listing the styles is reported here; it reaches the caller (the message
// loop's handler).
#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QString>

#include "framework/choosers/option_chooser.h"

namespace pellam::framework {

class OptionChooserMenu;

class OptionChooserButton : public QAbstractButton, public OptionChooser {
 public:
  explicit OptionChooserButton(QWidget* parent = nullptr, StyleSource source = {});

  // Opens the style menu below the button and waits until it closes.
  void ShowStyleMenu();

  QSize sizeHint() const override;

  // `text` shortened by whole characters with "..." appended until it fits
  // `width`; "..." alone when nothing fits.
  static QString FitText(const QString& text, const QFontMetrics& metrics, int width);

 protected:
  // Items after the styles; none here.
  virtual void AddExtraItems(OptionChooserMenu&) {}
  // Whether the menu re-reads the owner's pair, styles and style first.
  virtual bool RereadsBeforeMenu() const { return true; }
  // The text the button shows: the current style's display name.
  virtual QString ShownText() const;
  void OnCurrentStyleChanged() override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace pellam::framework
