#include "framework/ui/engine_chooser_button.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "framework/ui/chooser_pictures.h"
#include "framework/ui/engine_chooser_menu.h"

namespace pellam::framework {

namespace {

constexpr QSize kButtonSize(28, 16);
// The short text keeps a pixel free at either side, and is drawn no smaller
// than this.
constexpr int kTextMargin = 1;
constexpr int kSmallestPixelSize = 7;

// `font`, made smaller until `text` fits `width`.
QFont FittingFont(QFont font, const QString& text, int width) {
  int pixels = QFontInfo(font).pixelSize();
  while (QFontMetrics(font).horizontalAdvance(text) > width && pixels > kSmallestPixelSize) {
    font.setPixelSize(--pixels);
  }
  return font;
}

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
  const QString text = QString::fromStdString(ShortPairText());
  const QRect inside = rect().adjusted(kTextMargin, 0, -kTextMargin, 0);
  painter.setFont(FittingFont(font(), text, inside.width()));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(inside, Qt::AlignCenter | Qt::TextSingleLine, text);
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
