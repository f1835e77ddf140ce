// StartOptionsEditor: one editing of a translation style in its engine's
// options editor (an outside component, usually in a process of its own).
// The editor is handed the preferences object, then shown with a notifier;
// the owner window, when there is one, is disabled meanwhile, and the call
// waits, serving the program's events and calls, until the editing ends:
//   - the editor calls the notifier's NoteShowPreferencesDialogFinished;
//   - the editor lets go of the notifier without calling it (its window
//     closed another way);
//   - the editor's process leaves the bus;
//   - the program is quitting (`quitting` answers true).
// Whichever comes first, the owner window is enabled again, also when a
// call fails. The result is whether the preferences' change count moved.
//
// Threading: the user-interface thread (a single-threaded apartment).
// Failing calls of the editor or the preferences raise HresultException
// (E_NOINTERFACE for an editor without IPreferencesEditor). Not
// guaranteed: that the editor's window is closed when the wait ends for
// another reason than its own.
#pragma once

#include <functional>
#include <string_view>

#include "platform/base/win_types.h"

struct IDispatch;
class QWidget;

namespace pellam::batch {

bool StartOptionsEditor(QWidget* owner, IDispatch* editor, IDispatch* preferences,
                        std::u16string_view name, const std::function<bool()>& quitting);

}  // namespace pellam::batch
