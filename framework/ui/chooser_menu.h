// ChooserMenu: the pop-up menu of the choosers, which paints every row
// itself, so that a menu has one look: the rows and the panel around them in
// the menu colour, a check column with the chooser's check marks, for the
// pair menus a flag column (as wide as the widest flag of the menu, blank in
// a row without one), then the text, and the arrow of a sub-menu entry;
// grayed items are embossed. Items added with addAction or addMenu are
// painted the same way as those added with AddItem; separators keep the
// style's line. DrawTransparentPixmap draws a picture leaving one colour out.
//
// Threading: the user-interface thread. Not guaranteed: a mark on the
// current item; without the check-mark pictures no row shows one.
#pragma once

#include <QColor>
#include <QMenu>
#include <QPixmap>

namespace pellam::framework {

class ChooserMenu : public QMenu {
 public:
  enum class Kind {
    kPairs,   // rows as tall as the flags; the flag, then the text
    kStyles,  // at least as wide as the showing button
  };
  // The width of the check column.
  static constexpr int kCheckWidth = 14;

  // `button` is the showing window; a style menu is at least its width.
  ChooserMenu(Kind kind, QWidget* button);

  // Appends an item, its text shown literally (every "&" doubled); a flag
  // is shown in pair menus only.
  QAction* AddItem(const QString& text, bool checked, bool grayed, const QPixmap& flag = {});

  Kind kind() const { return kind_; }
  int button_width() const { return button_width_; }
  // The item's flag; null when it has none.
  static QPixmap FlagOf(const QAction* action);
  // The size of the flag column: the largest flag of the menu's items; empty
  // in a style menu or when no item has a flag.
  QSize FlagColumn() const;
  // The check marks loaded with the menu; either may be null, and then no
  // check mark is drawn.
  const QPixmap& check_normal() const { return check_normal_; }
  const QPixmap& check_highlighted() const { return check_highlighted_; }

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

 private:
  Kind kind_;
  int button_width_;
  QPixmap check_normal_;
  QPixmap check_highlighted_;
};

// Draws `picture` at `at`, leaving the pixels of `transparent` unchanged.
void DrawTransparentPixmap(QPainter& painter, QPoint at, const QPixmap& picture,
                           const QColor& transparent);

// "&" doubled, so that the text shows as it is in a menu.
QString LiteralMenuText(const QString& text);

}  // namespace pellam::framework
