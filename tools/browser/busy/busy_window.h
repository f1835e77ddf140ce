// BusyWindow: the small window the information server shows while a tool
// starts ("起動中・・・" under the caption "Halvorn", no buttons), centred over
// the add-in's window when that is shown and not minimised, else over the
// screen's work area, and kept inside the screens' work areas. Show waits
// (a second at most) until the window is on the screen, handling the
// thread's events but no input meanwhile, paints it once, and the window
// then handles nothing while the tool starts. A caller whose thread serves
// other work through those events holds that work back around Show.
//
// Threading: the user-interface thread. Not guaranteed: that the window
// manager keeps it where it was put, or that an add-in's window on another
// X server than ours is seen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QRect>
#include <QWidget>

namespace pellam::tools::browser {

class BusyWindow final : public QWidget {
 public:
  // The window over the add-in's window `owner` (an X window id, 0 for
  // none), shown and painted.
  static std::unique_ptr<BusyWindow> Show(std::uint32_t owner);

  // The frame of a window of the X server (root coordinates) when it is
  // shown; nullopt when it is not, or there is no X server.
  static std::optional<QRect> ShownFrameOf(std::uint32_t window);

  // Where a frame of `size` goes: centred over `owner` when given, else
  // over `work_area`.
  static QPoint CentredPosition(QSize size, const std::optional<QRect>& owner,
                                const QRect& work_area);

 private:
  BusyWindow();
};

}  // namespace pellam::tools::browser
