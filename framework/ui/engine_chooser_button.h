// EngineChooserButton: the language-pair chooser as a small button showing
// the current pair's flag (or its short text, "E->J", when the pair has no
// picture, in a smaller font when it is wider than the button). Pressing it with either mouse button re-reads the pairs and the
// owner's pair and opens the pair menu (EngineChooserMenu); the pair chosen
// there is handed to the owner.
//
// Threading: the user-interface thread. Not guaranteed: the owner's veto is
// shown to the user (a vetoed choice just leaves the pair as it was).
#pragma once

#include <QAbstractButton>

#include "framework/choosers/engine_chooser.h"

namespace pellam::framework {

class EngineChooserButton : public QAbstractButton, public EngineChooser {
 public:
  explicit EngineChooserButton(QWidget* parent = nullptr, PairSource source = {});

  // Opens the pair menu below the button and waits until it closes.
  void ShowPairMenu();

  QSize sizeHint() const override;

 protected:
  void OnCurrentPairChanged() override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // Fits the button's height to the current pair's flag.
  void AdjustSize();
};

}  // namespace pellam::framework
