#include "web/options_applet.h"

#include <list>
#include <mutex>

#include "platform/fs/file_paths.h"
#include "platform/sys/process.h"

namespace pellam::web {

void OpenOptionsApplet() {
  // Started applets are kept until they end, so that each is reaped.
  static std::mutex mutex;
  static std::list<Process> started;
  std::lock_guard lock(mutex);
  started.remove_if([](Process& applet) { return applet.Wait(0).has_value(); });
  try {
    started.push_back(Process::Start(ProgramFolder() / "P21WebTranslatorOptions", {}));
  } catch (...) {
    // The rest of the URL is served all the same.
  }
}

}  // namespace pellam::web
