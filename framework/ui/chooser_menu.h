// ChooserMenu: the pop-up menu of the choosers, which paints its own items:
// a check column with the chooser's check marks, for the pair menus the
// pair's flag (inset by two pixels unless highlighted), then the text;
// grayed items are embossed. Items added with AddItem are painted this way;
// sub-menus, separators and plain items keep the style's look.
// DrawTransparentPixmap draws a picture leaving one colour out.
//
// Threading: the user-interface thread. Not guaranteed: the look of the
// items the menu does not paint itself.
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

  // Appends an item painted by the menu, its text shown literally (every
  // "&" doubled). A pair item without a flag is a plain item.
  QAction* AddItem(const QString& text, bool checked, bool grayed, const QPixmap& flag = {});

  Kind kind() const { return kind_; }
  int button_width() const { return button_width_; }
  // The item's flag; null when it has none or is not painted by the menu.
  static QPixmap FlagOf(const QAction* action);
  static bool PaintedByMenu(const QAction* action);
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
