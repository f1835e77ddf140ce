#include "framework/ui/chooser_menu.h"

#include <algorithm>

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "framework/ui/chooser_pictures.h"

namespace pellam::framework {

namespace {

constexpr char kPaintedProperty[] = "pellamChooserPainted";
constexpr char kFlagProperty[] = "pellamChooserFlag";

// The items a ChooserMenu paints itself: the menu hands the item's action
// to the style as the option's style object.
class ChooserMenuStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* menu = dynamic_cast<const ChooserMenu*>(widget);
    const QAction* action = OwnAction(element == CE_MenuItem, option, menu);
    if (!action) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    Paint(*qstyleoption_cast<const QStyleOptionMenuItem*>(option), *painter, *menu, *action);
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    const auto* menu = dynamic_cast<const ChooserMenu*>(widget);
    const QAction* action = OwnAction(type == CT_MenuItem, option, menu);
    if (!action) return QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
    if (menu->kind() == ChooserMenu::Kind::kStyles) {
      const int width = std::max(ChooserMenu::kCheckWidth + text.width(),
                                 menu->button_width() - ChooserMenu::kCheckWidth);
      return {width, text.height() + 4};
    }
    const QPixmap flag = ChooserMenu::FlagOf(action);
    // A row is as tall as its flag, and never cuts the text.
    return {flag.width() + text.width() + ChooserMenu::kCheckWidth + 3,
            std::max(flag.height(), text.height() + 2)};
  }

 private:
  static const QAction* OwnAction(bool menu_item, const QStyleOption* option,
                                  const ChooserMenu* menu) {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!menu_item || !menu || !item) return nullptr;
    const auto* action = qobject_cast<const QAction*>(item->styleObject);
    return action && ChooserMenu::PaintedByMenu(action) ? action : nullptr;
  }

  static void Paint(const QStyleOptionMenuItem& item, QPainter& painter, const ChooserMenu& menu,
                    const QAction& action) {
    const bool grayed = !(item.state & State_Enabled);
    const bool selected = item.state & State_Selected;
    const QColor menu_colour = item.palette.color(QPalette::Active, QPalette::Window);
    const QColor background =
        selected ? item.palette.color(QPalette::Active, QPalette::Highlight) : menu_colour;
    const QColor text_colour = grayed ? item.palette.color(QPalette::Disabled, QPalette::WindowText)
                               : selected
                                   ? item.palette.color(QPalette::Active, QPalette::HighlightedText)
                                   : item.palette.color(QPalette::Active, QPalette::WindowText);

    painter.save();
    QRect rect = item.rect;
    painter.fillRect(rect, background);
    rect.setLeft(rect.left() + ChooserMenu::kCheckWidth);

    const QPixmap flag = ChooserMenu::FlagOf(&action);
    if (menu.kind() == ChooserMenu::Kind::kPairs && !flag.isNull()) {
      // A highlighted item shows the whole flag, others only its inner part.
      int inset = selected ? 0 : 2;
      if (selected && grayed) {
        painter.fillRect(QRect(rect.left(), rect.top(), flag.width(), rect.height()), menu_colour);
        inset = 2;
      }
      painter.drawPixmap(QPoint(rect.left() + inset, rect.top() + inset), flag,
                         QRect(inset, inset, flag.width() - 2 * inset, flag.height() - 2 * inset));
      rect.setLeft(rect.left() + flag.width());
    }
    if (menu.kind() == ChooserMenu::Kind::kStyles && selected && grayed) {
      painter.fillRect(rect, menu_colour);
    }

    rect.adjust(3, 1, 0, 0);
    painter.setFont(item.font);
    constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;
    if (grayed && !selected) {
      // Embossed: the text in white one pixel below and right of the gray.
      painter.setPen(Qt::white);
      painter.drawText(rect.translated(1, 1), kFlags, item.text);
    }
    painter.setPen(text_colour);
    painter.drawText(rect, kFlags, item.text);

    if (item.checked && !menu.check_normal().isNull() && !menu.check_highlighted().isNull()) {
      DrawTransparentPixmap(painter, item.rect.topLeft(),
                            selected ? menu.check_highlighted() : menu.check_normal(),
                            selected ? Qt::black : Qt::white);
    }
    painter.restore();
  }
};

}  // namespace

ChooserMenu::ChooserMenu(Kind kind, QWidget* button)
    : QMenu(button),
      kind_(kind),
      button_width_(button ? button->width() : 0),
      check_normal_(LoadChooserPicture(kCheckMarkNormal)),
      check_highlighted_(LoadChooserPicture(kCheckMarkHighlighted)) {
  auto* style = new ChooserMenuStyle;
  style->setParent(this);
  setStyle(style);
}

QAction* ChooserMenu::AddItem(const QString& text, bool checked, bool grayed, const QPixmap& flag) {
  QAction* action = addAction(LiteralMenuText(text));
  action->setCheckable(checked);
  action->setChecked(checked);
  action->setEnabled(!grayed);
  const bool painted = kind_ == Kind::kStyles || !flag.isNull();
  action->setProperty(kPaintedProperty, painted);
  if (painted && !flag.isNull()) action->setProperty(kFlagProperty, flag);
  return action;
}

QPixmap ChooserMenu::FlagOf(const QAction* action) {
  return action->property(kFlagProperty).value<QPixmap>();
}

bool ChooserMenu::PaintedByMenu(const QAction* action) {
  return action->property(kPaintedProperty).toBool();
}

void ChooserMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  if (PaintedByMenu(action)) option->styleObject = const_cast<QAction*>(action);
}

void DrawTransparentPixmap(QPainter& painter, QPoint at, const QPixmap& picture,
                           const QColor& transparent) {
  QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  const QRgb left_out = transparent.rgb() & RGB_MASK;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if ((line[x] & RGB_MASK) == left_out) line[x] = 0;
    }
  }
  painter.drawImage(at, image);
}

QString LiteralMenuText(const QString& text) {
  QString literal = text;
  return literal.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace pellam::framework
