// The suite's plug-ins for Adobe Acrobat and Adobe Reader: files placed in
// the "plug_ins" folder of the Adobe program. The add-in manager does not
// copy or delete them itself: it hands each file operation to the helper
// "HNAdobeHelper" beside it (source and target: copy; one path: delete)
// and waits for it; the helper's exit code, 0 for done, decides, and a
// helper that did not do its work is reported. Acrobat and Reader are twin
// procedures over the values of one table; Reader also refuses while its
// protected mode is on.
//
// The document's thread. Not guaranteed: that the host loads the plug-in.
#pragma once

#include <string>

#include "addins/addin_document.h"

namespace pellam::addins {

inline constexpr int kReaderProtectedMode = 20012;

enum class AdobeProduct { kAcrobat, kReader };

class AdobePlugins {
 public:
  explicit AdobePlugins(AddinDocument& document) : doc_(document) {}

  // True when the folder gate passed (the host running or Reader's
  // protected mode counts as passed, with its message, and copies nothing);
  // false when refused. The profile records the plug-in once the main
  // file's copy is done.
  bool Register(AdobeProduct product);
  // True when nothing was to do or the gate passed; false when refused.
  // The profile forgets the plug-in once every deletion is done.
  bool Remove(AdobeProduct product);
  // True when Reader's protected mode blocks the plug-in (message 20012
  // shown first).
  bool IsReaderProtectedMode() const;

 private:
  // Runs the helper; true when it ended with 0, else reported.
  bool RunHelper(const std::vector<std::string>& args);

  AddinDocument& doc_;
};

}  // namespace pellam::addins
