#include "programs/P21WebTranslator/taskbar_icon.h"

#include <QPainter>
#include <QPixmap>

namespace pellam {

TaskbarIcon::TaskbarIcon() {
  icon_.setIcon(Picture(32));
}

void TaskbarIcon::Post(std::optional<std::u16string> tip) {
  QMetaObject::invokeMethod(
      this, [this, tip = std::move(tip)] { Refresh(tip); }, Qt::QueuedConnection);
}

void TaskbarIcon::Refresh(const std::optional<std::u16string>& tip) {
  icon_.hide();
  if (!tip) return;
  // The tip as the notification area of old kept it: 63 characters at most.
  icon_.setToolTip(QString::fromStdU16String(tip->substr(0, 63)));
  icon_.show();
}

QIcon TaskbarIcon::Picture(int size) {
  QPixmap picture(size, size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal unit = size / 32.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1f, 0x5f, 0xbf));
  painter.drawRoundedRect(QRectF(0, 0, size, size), 5 * unit, 5 * unit);
  // A globe: its outline, the equator, and one meridian as an ellipse.
  painter.setPen(QPen(Qt::white, 2 * unit));
  painter.setBrush(Qt::NoBrush);
  const QRectF globe(5 * unit, 5 * unit, 22 * unit, 22 * unit);
  painter.drawEllipse(globe);
  painter.drawLine(QPointF(globe.left(), globe.center().y()),
                   QPointF(globe.right(), globe.center().y()));
  painter.drawEllipse(
      QRectF(globe.center().x() - 5 * unit, globe.top(), 10 * unit, globe.height()));
  return QIcon(picture);
}

}  // namespace pellam
