// The Adobe plug-in helper ("HNAdobeHelper"): with two arguments copies the
// first file over the second (written beside it under a temporary name and
// renamed, so no half-written plug-in is left), with one deletes that file.
// It answers with its exit code: 0 done (a file already absent counts as
// deleted), 1 failed or bad arguments, the reason on standard error.
//
// One call per process.
#pragma once

#include <string>
#include <vector>

namespace pellam::standins {

int RunAdobeHelper(const std::vector<std::string>& args);

}  // namespace pellam::standins
