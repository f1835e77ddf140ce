// The gates before the add-in manager writes into a host's program folder
// or into the machine-wide registry: it runs with the user's own rights, so
// it checks that it may and, when it may not, says so in the restriction
// notice (unless messages are off) and the step is skipped. The folder gate
// really writes: a probe file is created in the folder and removed.
//
// One thread at a time. Not guaranteed: that the write the gate allowed
// succeeds.
#pragma once

#include <string>

#include "addins/addin_messages.h"

namespace pellam::addins {

// The product's install folder (HKLM ProductInfo "InstallFolder"); empty
// when missing.
std::string GetInstallFolder();

class AccessChecks {
 public:
  explicit AccessChecks(const AddinMessages& messages) : messages_(messages) {}

  // True when a probe file could be made in `folder` (the install folder
  // when empty; no folder at all counts as writable).
  bool ProbeFolderWritable(const std::string& folder) const;
  // The probe; when it fails, the folder notice with the text of
  // `message_id` as heading (0: no notice).
  bool CheckFolderWritable(const std::string& folder, int message_id) const;
  // CanWriteMachineSettings; when it fails, the registry notice.
  bool CheckMachineSettingsWritable(int message_id) const;

 private:
  const AddinMessages& messages_;
};

}  // namespace pellam::addins
