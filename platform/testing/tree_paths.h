// Where test programs and benchmarks find the source tree and the build tree.
// The two folders are compiled into one small object of each build, so that
// the test sources themselves carry no absolute path and a compiler cache
// shares their objects between checkouts in different folders. The build
// gives each test program these functions through a forced include and names
// its folders with macros such as PELLAM_BIN_DIR (see PellamHelpers.cmake).
// Thread-safe. Whether a folder exists is not checked.
#pragma once

#include <string>

namespace pellam {

// The source tree's folder joined with `relative` ("" for the folder itself).
std::string SourceTreePath(const char* relative);
// The build tree's folder joined with `relative`.
std::string BuildTreePath(const char* relative);

}  // namespace pellam
