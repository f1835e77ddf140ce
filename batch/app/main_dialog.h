// MainDialog: what the program asks of its main window, beyond what a job
// run asks (RunWindow): the applet commands' items, coming forward, the
// controls and item styles refreshed, its idle work (which runs the queue).
// The program makes it through the factory it is given; without one it has
// no window: applet commands then queue their names directly.
//
// The user-interface thread. Not guaranteed: anything shown.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "batch/documents/run_window.h"
#include "platform/base/win_types.h"

class QWidget;

namespace pellam::framework {
class TranslationEngineSuiteOwner;
}

namespace pellam::batch {

class JobQueue;

// What the main window asks of the program (the application, or a test's
// stand-in): the engine suite, the queue and the program's services.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  virtual framework::TranslationEngineSuiteOwner& engines() = 0;
  virtual JobQueue& queue() = 0;
  // Queues a file (or a folder) of list item `item`; may throw.
  virtual void QueueFileOrFolder(int item, const std::filesystem::path& path,
                                 const std::string& code_page) = 0;
  // Runs the queue from the event loop (never from inside a wait).
  virtual void RunQueueLater() = 0;
  // Edits the current style in its engine's options editor; true when stored.
  virtual bool EditCurrentStyleOptions() = 0;
  // Ends the program (the window was closed with nothing to translate).
  virtual void QuitProgram() = 0;
};

class MainDialog : public RunWindow {
 public:
  // An applet command: `names` separated by "|"; `request` the request word
  // (bit 31: start after adding; the low bits the kind of every name: 1
  // files, 2 folders, 4 texts, 8 web addresses, 0 the first name's kind);
  // an empty pair or style means the current one.
  virtual void AddItems(LONG request, std::u16string_view names, std::string_view pair,
                        std::string_view style) = 0;
  // A row for an automation call's file job `item` (-2, -3, ...), which then
  // shows the job's states; the job keeps the current pair and style.
  virtual void ShowAutomationItem(int item, const std::filesystem::path& path) = 0;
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
