// The add-in manager's start road, for its main:
//   another instance holds the mutex "P21AddinManager": reach it through
//     its applet interface (Command, then GetHwnd) and end, whatever the
//     switches; a start by the bus (-Embedding) ends at once instead, since
//     the holder does not serve and asking the bus again would start
//     another process; with a registration switch nothing is registered
//     and the start fails (exit status 1), so an installer learns of it;
//   "-RegServer" / "-UnregServer" (whole arguments): the registration
//     script's keys, the type library and the bus service file written or
//     removed; then end;
//   started by the bus: serve "P21AddinManagerExe.Application" until the
//     last client lets go;
//   any other start: the main window and the removal of every add-in
//     setting belong to the program with windows; this one says so and ends.
//
// Call from main(), once. Not guaranteed: that a second start during the
// first one's end reaches it (it then ends without doing anything).
#pragma once

namespace pellam::addins {

// The program's exit status: 0, or 1 with the failing HRESULT on standard
// error.
int RunAddinManagerProgram(int argc, char** argv);

}  // namespace pellam::addins
