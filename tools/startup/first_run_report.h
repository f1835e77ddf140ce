// What one piece of the first-run work did: the files it wrote or handed on,
// and one line for each file or folder it could not take over, naming it and
// saying why. The start-up road shows none of it; tests and logs read it.
// A plain value; no threading rule.
#pragma once

#include <string>
#include <vector>

namespace pellam::tools::startup {

struct FirstRunReport {
  std::vector<std::string> done;      // files copied (their targets) or handed on
  std::vector<std::string> failures;  // "<path>: <reason>"
};

}  // namespace pellam::tools::startup
