// Whether a host application runs, before an add-in is registered in it or
// removed from it: when it runs, the user is told to close it and the step
// is skipped. The process decides alone: Linux has no list of other
// programs' top-level windows to search for the host's title, so a host
// counts as running when a process runs its executable (compared by file
// name, ignoring case), and an unreadable process list counts as running.
//
// One thread at a time. Not guaranteed: that the host is still (not)
// running when the step that follows runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addins/addin_configuration.h"
#include "addins/addin_messages.h"

namespace pellam::addins {

struct HostCheck {
  std::optional<std::string> host_progid;  // none: no version to look for first
  std::string display_name;
  std::vector<std::string> programs;  // executable file names, tried in order
  int message_id = 0;
};

HostCheck OfficeEntryCheck(const HostEntry& entry);
HostCheck OfficeAppCheck(OfficeApp app);
HostCheck TaroCheck();
HostCheck AcrobatCheck();
HostCheck ReaderCheck();
HostCheck BrowserCheck();

// True when a running process's program has the file name `program`
// (ignoring case). `readable` is false when the process list could not be
// read (the result is then false).
bool IsProcessRunning(std::string_view program, bool& readable);

class RunningHosts {
 public:
  explicit RunningHosts(const AddinMessages& messages) : messages_(messages) {}

  // True when the host runs (its message shown unless messages are off); a
  // host ProgID given without a server file means that version is not
  // installed: false at once. Several programs: the first one running
  // decides, so at most one message is shown.
  bool IsHostRunning(const HostCheck& check) const;

 private:
  const AddinMessages& messages_;
};

}  // namespace pellam::addins
