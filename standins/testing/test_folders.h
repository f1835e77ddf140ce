// Test helpers: the folder of the build tree where the programs and the
// stand-in libraries they load live, and fresh folders for a test's files.
// Not thread-safe.
#pragma once

#include <filesystem>
#include <string>

namespace pellam::standins::testing {

// The build tree's program folder; the libraries sit in folders below it.
std::filesystem::path BinFolder();

// A fresh empty folder under the sandbox's temporary folder.
std::filesystem::path FreshFolder(const std::string& name);

}  // namespace pellam::standins::testing
