#include "framework/ui/option_chooser_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "framework/ui/option_chooser_menu.h"

namespace pellam::framework {

namespace {

constexpr QSize kButtonSize(64, 16);
const QColor kInDocumentColour(0, 0, 255);

}  // namespace

OptionChooserButton::OptionChooserButton(QWidget* parent, StyleSource source)
    : QAbstractButton(parent), OptionChooser(std::move(source)) {
  resize(kButtonSize);
}

QSize OptionChooserButton::sizeHint() const {
  return kButtonSize;
}

void OptionChooserButton::OnCurrentStyleChanged() {
  OptionChooser::OnCurrentStyleChanged();
  update();
}

QString OptionChooserButton::FitText(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  QString kept = text;
  while (!kept.isEmpty()) {
    // Never leave half of a surrogate pair behind.
    kept.chop(kept.size() >= 2 && kept.back().isLowSurrogate() ? 2 : 1);
    const QString shortened = kept + QStringLiteral("...");
    if (metrics.horizontalAdvance(shortened) <= width) return shortened;
  }
  return QStringLiteral("...");
}

void OptionChooserButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A frame with a two-pixel edge at the right and bottom, white inside.
  QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  painter.drawRect(frame);
  frame.adjust(0, 0, -1, -1);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(frame);
  const QRect inner = frame.adjusted(1, 1, 0, 0);
  painter.fillRect(inner, Qt::white);

  const QString text = FitText(ShownText(), painter.fontMetrics(), inner.width());
  painter.setPen(IsInDocumentStyle(current_style()) ? kInDocumentColour : QColor(Qt::black));
  painter.drawText(inner, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, text);
}

QString OptionChooserButton::ShownText() const {
  return QString::fromStdString(StyleDisplayName(current_style()));
}

void OptionChooserButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
    event->accept();
    ShowStyleMenu();
    return;
  }
  QAbstractButton::mousePressEvent(event);
}

void OptionChooserButton::ShowStyleMenu() {
  // The menu is built from the list just read, and hands back the id of the
  // style chosen, so the choice is resolved against that list.
  if (RereadsBeforeMenu()) Reset();
  OptionChooserMenu menu(*this, this, [this](const std::string& style) { SelectStyle(style); });
  AddExtraItems(menu);
  menu.exec(mapToGlobal(QPoint(0, height())));
}

}  // namespace pellam::framework
