// Keeping a restored window on the screens the desktop has now: the window's
// frame is fitted with FitRectToMonitors against the screens' available
// areas, and the window is moved and resized to match.
//
// Threading: the user-interface thread. Not guaranteed: the desktop honours
// the placement (some window managers place windows themselves).
#pragma once

#include <QWidget>

namespace pellam::framework {

void FitWindowToScreens(QWidget& window);

}  // namespace pellam::framework
