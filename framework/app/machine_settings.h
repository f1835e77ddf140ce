// Whether this user may change the suite's machine-wide settings: the
// product's key under HKEY_LOCAL_MACHINE opens for writing. Programs ask it
// before they register components or write machine-wide values, and skip
// the step (or tell the user) when it answers false.
//
// Any thread. Not guaranteed: that a write made afterwards succeeds (the
// key is closed again at once).
#pragma once

namespace pellam::framework {

// True when HKEY_LOCAL_MACHINE "Software\Halvorn_Corp\PellamV21" opens with
// write access; false when it is missing or refused. Shows nothing.
bool CanWriteMachineSettings();

}  // namespace pellam::framework
