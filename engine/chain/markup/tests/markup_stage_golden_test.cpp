// Compares the token stream after each input stage for the fixtures in
// testdata/markup with the expected streams beside them: NAME.html with the
// built-in HTML scheme, NAME.sgml with the scheme NAME.scheme, each beside
// NAME.golden. With PELLAM_UPDATE_GOLDEN=1 the expected files are rewritten
// instead; review every change before committing it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/chain/markup/markup_stage_dump.h"
#include "engine/testing/golden_file.h"
#include "engine/testing/markup_test_support.h"
#include "engine/testing/test_error_sink.h"
#include "platform/text/utf.h"

namespace pellam::chain {
namespace {

using testing::ExpectMatchesGolden;
using testing::ReadFile;

namespace fs = std::filesystem;

TEST(MarkupStageGoldenTest, FixturesGiveTheExpectedStreams) {
  const fs::path folder = fs::path(PELLAM_TEST_DATA_DIR) / "markup";
  int checked = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::path extension = entry.path().extension();
    if (extension != ".html" && extension != ".sgml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    SGMLMarkupTags scheme;
    if (extension == ".sgml") {
      fs::path scheme_file = entry.path();
      scheme_file.replace_extension(".scheme");
      RecordingErrorSink sink;
      MarkupSchemeCache cache;
      MarkupSchemeLoader(cache).Load(scheme, "file:///" + scheme_file.string(), nullptr, &sink);
      EXPECT_THAT(sink.Codes(), ::testing::IsEmpty());
      ASSERT_FALSE(scheme.Tables().tags.empty());
    }
    const std::string dump = MarkupStageDump::Dump(ToUtf16(ReadFile(entry.path())),
                                                   extension == ".sgml" ? scheme : HtmlScheme());
    fs::path golden = entry.path();
    golden.replace_extension(".golden");
    ExpectMatchesGolden(golden, dump);
    ++checked;
  }
  EXPECT_GE(checked, 9);
}

}  // namespace
}  // namespace pellam::chain
