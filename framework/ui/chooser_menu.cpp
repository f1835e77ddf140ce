/*
 * Gives a menu its own row look by way of a private proxy style. The ChooserMenu constructor
 * installs a ChooserMenuStyle; when Qt measures or draws a row, initStyleOption puts the row's
 * QAction into the option, and the style recovers it through OwnAction, measures it in
 * sizeFromContents and draws it in Paint. Rows for which OwnAction finds no action, such as
 * separators, go to the base style. Measuring and painting rely on the same column widths, so a
 * change to one needs the same change in the other.
 */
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

constexpr char kFlagProperty[] = "pellamChooserFlag";
// The room of a sub-menu entry's arrow at the right of its row.
constexpr int kArrowWidth = 16;
// The room before a row's text, and after it up to the menu's edge.
constexpr int kTextGap = 3;

QColor MenuColour(const QPalette& palette) {
  return palette.color(QPalette::Active, QPalette::Window);
}

// Paints the rows and the panel of a ChooserMenu: the menu hands each
// item's action to the style as the option's style object.
class ChooserMenuStyle : public QProxyStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_PanelMenu && dynamic_cast<const ChooserMenu*>(widget)) {
      // Inside the style's frame the panel has the colour of the rows.
      const int frame = pixelMetric(PM_MenuPanelWidth, option, widget);
      // Runs after the base style has drawn the frame, and stops short of it by the frame width on
      // each side, so the border stays visible.
      painter->fillRect(option->rect.adjusted(frame, frame, -frame, -frame),
                        MenuColour(option->palette));
    }
  }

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
    const int arrow = item->menuItemType == QStyleOptionMenuItem::SubMenu ? kArrowWidth : 0;
    if (menu->kind() == ChooserMenu::Kind::kStyles) {
      // With a 64 pixel button, a 20 pixel text needs 14 + 6 + 20 = 40, but the button sets a
      // floor of 64 - 14 = 50, so the row asks for 50, plus 16 if it has an arrow.
      const int width = std::max(ChooserMenu::kCheckWidth + 2 * kTextGap + text.width(),
                                 menu->button_width() - ChooserMenu::kCheckWidth);
      return {width + arrow, text.height() + 4};
    }
    // A 28x16 flag column and a 50x14 text give a width of 28 + 50 + 14 + 6 = 98 and a height of
    // max(16, 16) = 16.
    const QSize flags = menu->FlagColumn();
    // A row is as tall as the flags, and never cuts the text.
    return {flags.width() + text.width() + ChooserMenu::kCheckWidth + 2 * kTextGap + arrow,
            std::max(flags.height(), text.height() + 2)};
  }

 private:
  // Returns null for whatever the base style should handle. A non-null result also means that the
  // menu and the option passed their casts, so the callers dereference both without another test.
  static const QAction* OwnAction(bool menu_item, const QStyleOption* option,
                                  const ChooserMenu* menu) {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!menu_item || !menu || !item) return nullptr;
    switch (item->menuItemType) {
      case QStyleOptionMenuItem::Normal:
      case QStyleOptionMenuItem::DefaultItem:
      case QStyleOptionMenuItem::SubMenu:
        return qobject_cast<const QAction*>(item->styleObject);
      default:
        return nullptr;  // separators, scrollers, margins: the style's
    }
  }

  void Paint(const QStyleOptionMenuItem& item, QPainter& painter, const ChooserMenu& menu,
             const QAction& action) const {
    const bool grayed = !(item.state & State_Enabled);
    const bool selected = item.state & State_Selected;
    const QColor menu_colour = MenuColour(item.palette);
    const QColor background =
        selected ? item.palette.color(QPalette::Active, QPalette::Highlight) : menu_colour;
    const QColor text_colour = grayed ? item.palette.color(QPalette::Disabled, QPalette::WindowText)
                               : selected
                                   ? item.palette.color(QPalette::Active, QPalette::HighlightedText)
                                   : item.palette.color(QPalette::Active, QPalette::WindowText);

    painter.save();
    QRect rect = item.rect;
    painter.fillRect(rect, background);
    // setLeft keeps the right edge, so each column taken shrinks the rect: for a row starting at 0
    // with a 28 pixel flag column the left goes 0, 14, 42, and the text starts at 45.
    rect.setLeft(rect.left() + ChooserMenu::kCheckWidth);

    if (menu.kind() == ChooserMenu::Kind::kPairs) {
      const QPixmap flag = ChooserMenu::FlagOf(&action);
      if (!flag.isNull()) {
        // A highlighted item shows the whole flag, others only its inner part.
        int inset = selected ? 0 : 2;
        // A grayed row under the cursor loses the highlight behind its flag and shows the inner
        // part again: with inset 2, a 28x16 flag is drawn as its middle 24x12, at the place that
        // part has in the whole flag.
        if (selected && grayed) {
          painter.fillRect(QRect(rect.left(), rect.top(), flag.width(), rect.height()),
                           menu_colour);
          inset = 2;
        }
        painter.drawPixmap(
            QPoint(rect.left() + inset, rect.top() + inset), flag,
            QRect(inset, inset, flag.width() - 2 * inset, flag.height() - 2 * inset));
      }
      rect.setLeft(rect.left() + menu.FlagColumn().width());
    }
    if (menu.kind() == ChooserMenu::Kind::kStyles && selected && grayed) {
      painter.fillRect(rect, menu_colour);
    }

    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
      QStyleOptionMenuItem arrow = item;
      // right() is the last pixel inside the row, hence the + 1: a row from 0 to 99 puts the arrow
      // at 84 to 99 and ends the text at 83.
      arrow.rect = QRect(item.rect.right() - kArrowWidth + 1, item.rect.top(), kArrowWidth,
                         item.rect.height());
      arrow.palette.setColor(QPalette::ButtonText, text_colour);
      arrow.palette.setColor(QPalette::WindowText, text_colour);
      proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, &painter, &menu);
      rect.setRight(arrow.rect.left() - 1);
    }

    rect.adjust(kTextGap, 1, 0, 0);
    painter.setFont(item.font);
    constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;
    if (grayed && !selected) {
      // Embossed: the text in white one pixel below and right of the gray.
      painter.setPen(Qt::white);
      painter.drawText(rect.translated(1, 1), kFlags, item.text);
    }
    painter.setPen(text_colour);
    painter.drawText(rect, kFlags, item.text);

    // The colour left out is the ground of the mark in use, white for the normal one and black for
    // the highlighted one, so the row's background shows through.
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
  // setStyle does not take ownership; as a child of the menu the style is deleted with it.
  style->setParent(this);
  setStyle(style);
}

QAction* ChooserMenu::AddItem(const QString& text, bool checked, bool grayed, const QPixmap& flag) {
  QAction* action = addAction(LiteralMenuText(text));
  // An item that is not checked is not checkable either, so choosing it cannot leave a check mark
  // on it.
  action->setCheckable(checked);
  action->setChecked(checked);
  action->setEnabled(!grayed);
  if (kind_ == Kind::kPairs && !flag.isNull()) action->setProperty(kFlagProperty, flag);
  return action;
}

QPixmap ChooserMenu::FlagOf(const QAction* action) {
  return action->property(kFlagProperty).value<QPixmap>();
}

QSize ChooserMenu::FlagColumn() const {
  QSize column(0, 0);
  // Width and height grow separately: flags of 28x16 and 20x18 give 28x18. Actions without a flag
  // count as 0x0.
  for (const QAction* action : actions()) column = column.expandedTo(FlagOf(action).size());
  return column;
}

void ChooserMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  // Must follow the base call, which sets styleObject to the menu itself; with that left in place
  // OwnAction's cast would fail and the base style would draw the rows.
  option->styleObject = const_cast<QAction*>(action);
}

void DrawTransparentPixmap(QPainter& painter, QPoint at, const QPixmap& picture,
                           const QColor& transparent) {
  // A copy with 32 bits per pixel, which the QRgb access below relies on; the pixmap passed in
  // stays as it is.
  QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  // The mask drops alpha, so pixels are compared by colour alone; a match becomes 0, which is
  // fully transparent.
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
