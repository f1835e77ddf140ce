/*
 * Gives the program folder fixed at compile time, and makes temporary folders whose names join a
 * prefix, the process id and a counter.
 */
#include "standins/testing/test_folders.h"

#include <unistd.h>

#include <atomic>

namespace pellam::standins::testing {

std::filesystem::path BinFolder() {
  return PELLAM_BIN_DIR;
}

std::filesystem::path FreshFolder(const std::string& name) {
  static std::atomic<int> counter{0};
  auto folder = std::filesystem::temp_directory_path() /
                (name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++));
  // An earlier process with the same id may have left files here.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace pellam::standins::testing
