// Everything the import reads of a style export file before it asks the
// engine anything, shared by the fuzz target and its deterministic sweep in
// the tests: any file must read or be refused with an HresultException.
#pragma once

#include <filesystem>

#include "common/testing/fake_preferences.h"
#include "platform/base/hresult_exception.h"
#include "styles/transfer/style_export_file.h"

namespace pellam::styles {

// "read" when every part read, else "refused".
inline const char* ReadStyleExportFile(const std::filesystem::path& path) {
  try {
    const StyleExportFile file = StyleExportFile::Open(path);
    (void)file.ReadStyleName();
    auto prefs = MakeComObject<engine::testing::FakePreferences>();
    try {
      file.LoadPreferences(prefs.Get());  // the fake cannot load: only the reading counts
    } catch (const HresultException&) {
    }
    file.ReadSummaryInformation(prefs.Get());
    (void)file.ReadManifest();
    const std::size_t streams = file.CountFileStreams();
    for (std::size_t i = 0; i < streams; ++i) {
      if (file.ReadFileStreamSize(i) != file.ReadFileStream(i).size())
        throw HresultException(E_FAIL);
    }
    return "read";
  } catch (const HresultException&) {
    return "refused";
  }
}

}  // namespace pellam::styles
