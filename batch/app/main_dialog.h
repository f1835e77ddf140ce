// MainDialog: what the program asks of its main window, beyond what a job
// run asks (RunWindow): the applet commands' items, coming forward, the
// controls and item styles refreshed, its idle work (which runs the queue).
// The program makes it through the factory it is given; without one it has
// no window: applet commands then queue their names directly.
//
// The user-interface thread. Not guaranteed: anything shown.
#pragma once

#include <string>
#include <string_view>

#include "batch/documents/run_window.h"
#include "platform/base/win_types.h"

class QWidget;

namespace pellam::batch {

class MainDialog : public RunWindow {
 public:
  // An applet command: `names` separated by "|"; `request` the request word
  // (bit 31: start after adding; the low bits the kind of every name: 1
  // files, 2 folders, 4 texts, 8 web addresses, 0 the first name's kind);
  // an empty pair or style means the current one.
  virtual void AddItems(LONG request, std::u16string_view names, std::string_view pair,
                        std::string_view style) = 0;
  // Shown in its normal size and brought to the front.
  virtual void BringForward() = 0;
  // Start and stop state and the count of waiting jobs.
  virtual void RefreshControls() = 0;
  // The items' styles after the shared engine options changed.
  virtual void RefreshItemStyles() = 0;
  // The window's idle work; true when it wants more idle time.
  virtual bool OnIdle() = 0;
  // The window, as the parent of the program's dialogs.
  virtual QWidget* widget() = 0;
};

}  // namespace pellam::batch
