// Fixture files for the tests: reading them whole, and comparing an output
// with the expected one kept beside its fixture. With PELLAM_UPDATE_GOLDEN
// set in the environment the expected files are rewritten instead; review
// every change before committing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pellam::chain::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void ExpectMatchesGolden(const std::filesystem::path& golden, const std::string& actual) {
  if (std::getenv("PELLAM_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << actual;
  } else {
    EXPECT_EQ(actual, ReadFile(golden)) << golden.filename().string();
  }
}

}  // namespace pellam::chain::testing
