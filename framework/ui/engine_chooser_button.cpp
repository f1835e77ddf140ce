#include "framework/ui/engine_chooser_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "framework/ui/chooser_pictures.h"
#include "framework/ui/engine_chooser_menu.h"

namespace pellam::framework {

namespace {

constexpr QSize kButtonSize(28, 16);

}  // namespace

EngineChooserButton::EngineChooserButton(QWidget* parent, PairSource source)
    : QAbstractButton(parent), EngineChooser(std::move(source)) {
  resize(kButtonSize);
}

QSize EngineChooserButton::sizeHint() const {
  return kButtonSize;
}

void EngineChooserButton::OnCurrentPairChanged() {
  update();
  AdjustSize();
}

void EngineChooserButton::AdjustSize() {
  const QPixmap flag = LoadChooserPicture(PairPictureName(current_pair()));
  if (!flag.isNull()) resize(width(), flag.height());
}

void EngineChooserButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap flag = LoadChooserPicture(PairPictureName(current_pair()));
  if (!flag.isNull()) {
    painter.drawPixmap(0, 0, flag);
    return;
  }
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                   QString::fromStdString(ShortPairText()));
}

void EngineChooserButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
    event->accept();
    ShowPairMenu();
    return;
  }
  QAbstractButton::mousePressEvent(event);
}

void EngineChooserButton::ShowPairMenu() {
  // The menu is built from the list just read, and hands back the pair text
  // of the item chosen, so the choice is resolved against that list.
  Reset();
  EngineChooserMenu menu(*this, this, [this](const std::string& pair) { SelectPair(pair); });
  menu.exec(mapToGlobal(QPoint(0, height())));
}

}  // namespace pellam::framework
