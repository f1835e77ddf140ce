// Test helpers for the engine binding: styles made of dictionary lists, and
// a fixture that points the engine objects at a program folder and ends
// them after each test. One thread.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/server/cxx_engine_lock.h"
#include "engine/server/tests/fake_preferences.h"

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

class EngineBindingTest : public ::testing::Test {
 protected:
  void UseProgramFolder(const std::filesystem::path& folder) {
    DestroyGlobalEngines();
    SetEngineProgramFolder(folder);
  }
  void TearDown() override { DestroyGlobalEngines(); }
};

}  // namespace pellam::engine
