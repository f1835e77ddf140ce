// The add-in manager's remembered window position: the program's profile
// section "WindowPosition" ("StartX", "StartY" the top-left corner,
// "StartW", "StartH" the right and bottom edges, not width and height, of
// the window's normal rectangle), and the rule that keeps a remembered
// rectangle visible on the screens the desktop has now.
//
// Any thread. Failed writes are ignored.
#pragma once

#include <optional>
#include <span>

#include "framework/app/screen_fit.h"

namespace pellam::addins {

// nullopt when any of the four values is missing (or holds 30000, the
// mark of none): the window is then centred.
std::optional<framework::ScreenRect> ReadWindowPosition();
void SaveWindowPosition(const framework::ScreenRect& rect);

// The rectangle unchanged when the screens cover it, or at least its
// top-left corner (30 x 30 at most); otherwise clamped into the primary
// screen's work area (ClampRectToArea).
framework::ScreenRect KeepWindowVisible(const framework::ScreenRect& rect,
                                        std::span<const framework::ScreenRect> monitors,
                                        const framework::ScreenRect& work_area);

}  // namespace pellam::addins
