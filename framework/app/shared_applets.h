// Starting the suite's shared programs from a chooser or a main window: the
// shared-options editor, and the translation-style manager on a pair and
// style. Each is created by its ProgID and asked, through
// IPellamAppletInterface, to show itself (an applet brings its own window
// forward when it takes the command).
//
// Threading: the user-interface thread (a COM apartment). Not guaranteed:
// the program's window is in front when the call returns.
#pragma once

#include <string_view>

namespace pellam::framework {

// Raises AppletCreationErrorCannotBeFound when the ProgID names no class,
// AppletCreationErrorCannotBeStarted when the object cannot be created,
// HresultException with E_NOINTERFACE when it offers no applet interface,
// and the failure of its calls.
void StartSharedOptionsEditor();

// True when the style manager took the pair and style; any failure is
// swallowed (false).
bool StartStyleManager(std::string_view pair, std::string_view style) noexcept;

}  // namespace pellam::framework
