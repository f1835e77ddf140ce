// The add-in manager's start road up to its windows, for its main:
//   another instance holds the mutex "P21AddinManager": reach it through
//     its applet interface (Command, then GetHwnd; it brings its window
//     forward) and end, whatever the switches; a start by the bus
//     (-Embedding) ends at once instead, since the holder does not serve
//     and asking the bus again would start another process; with a
//     registration switch nothing is registered and the start fails (exit
//     status 1), so an installer learns of it;
//   "-RegServer" / "-UnregServer" (whole arguments): the registration
//     script's keys, the type library and the bus service file written or
//     removed, and the browser's context-menu entries refreshed or
//     removed; then end;
//   any other start goes on to the program's windows (addins/window), with
//   the switches "StartMenu", "ScreenShot" and "Silence".
//
// Call from main(), once. Not guaranteed: that a second start during the
// first one's end reaches it (it then ends without doing anything).
#pragma once

#include <optional>

#include "platform/sys/handle.h"

namespace pellam::addins {

struct AddinManagerStart {
  UniqueHandle mutex;         // held until the process ends
  std::optional<int> status;  // set when the start ends here: the exit status
};

AddinManagerStart BeginAddinManagerProgram(int argc, char** argv);

// The program's own switches, whole arguments after "-" or "/" ignoring
// case; every other argument is left to the skeleton.
struct AddinSwitches {
  bool start_menu = false;  // show the main window and stay
  bool screenshot = false;  // every host shows as present
  bool silence = false;     // the plain start removes everything without asking
};

AddinSwitches AddinSwitchesOf(int argc, char** argv);

}  // namespace pellam::addins
