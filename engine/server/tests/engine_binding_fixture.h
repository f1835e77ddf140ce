// Test helpers for the engine binding: styles made of dictionary lists,
// program folders over the scripted libraries, and a fixture that points the
// engine objects at a program folder and ends them after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/testing/fake_preferences.h"
#include "engine/server/binding/cxx_engine_lock.h"

namespace pellam::engine {

inline ComPtr<testing::FakePreferences> Style(std::vector<std::u16string> dictionaries,
                                              std::u16string learning = u"") {
  auto preferences = MakeComObject<testing::FakePreferences>();
  for (std::size_t i = 0; i < dictionaries.size(); ++i) {
    preferences->values[u"Dictionary_" + std::u16string(1, char16_t(u'0' + i))] = dictionaries[i];
  }
  preferences->values[u"UseLearningFolder"] = learning;
  return preferences;
}

// A program folder holding `engine` as its translation library folder and the
// build's script libraries.
inline std::filesystem::path ProgramFolder(const std::string& name,
                                           const std::filesystem::path& engine) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("binding-" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "JapaneseSChinese");
  if (std::filesystem::exists(engine / "libJpnSChSDK.so")) {
    std::filesystem::create_symlink(engine / "libJpnSChSDK.so",
                                    folder / "JapaneseSChinese" / "libJpnSChSDK.so");
  }
  for (const char* script : {"SChineseTChinese", "TChineseSChinese"}) {
    std::filesystem::create_directory_symlink(std::filesystem::path(PELLAM_BIN_DIR) / script,
                                              folder / script);
  }
  return folder;
}

inline std::filesystem::path FakeEngine(const std::string& variant) {
  return std::filesystem::path(FAKE_ENGINES_DIR) / variant / "JapaneseSChinese";
}

class EngineBindingTest : public ::testing::Test {
 protected:
  void UseProgramFolder(const std::filesystem::path& folder) {
    DestroyGlobalEngines();
    SetEngineProgramFolder(folder);
  }
  void TearDown() override { DestroyGlobalEngines(); }
};

}  // namespace pellam::engine
