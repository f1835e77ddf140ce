// RunWebOptionsProgram: the whole run of the stand-in options applet. One
// applet per user: a second start asks the running one to bring its window
// forward and ends; the first shows the window and ends when it closes.
// The applet answers on a local socket in the suite's runtime folder.
//
// Threading: call from main(). Not guaranteed: that a window manager lets
// the window come forward (it may only mark it as asking for attention).
#pragma once

namespace pellam::standins {

// The exit status: 0, or 1 when the window could not be shown.
int RunWebOptionsProgram(int argc, char** argv);

}  // namespace pellam::standins
