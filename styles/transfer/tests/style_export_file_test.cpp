// The style export file without engines: the extension of each direction,
// the streams as written (byte-exact name, counted file streams, manifest)
// and read back, and the fuzz target's deterministic sweep: every byte of a
// good file set to a few values, and truncations, must read or be refused.
#include "styles/transfer/style_export_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "common/testing/fake_preferences.h"
#include "platform/fs/atomic_file.h"
#include "platform/storage/storage.h"
#include "platform/storage/storage_file.h"
#include "styles/transfer/fuzz/read_style_export_file.h"
#include "styles/transfer/user_data_kind.h"

namespace pellam::styles {
namespace {

namespace fs = std::filesystem;
using engine::testing::FakePreferences;

// Written without a flush: the sweep writes thousands of variants.
void WritePlain(const fs::path& path, std::span<const BYTE> bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the caller opens it. Truncating matters because the sweep reuses one path: a shorter
  // variant would otherwise keep the tail of a longer one.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Files of an earlier run stay in this folder, so a test has to write a file before it reads it.
// HOME must be set, because a path cannot be made from a null pointer.
fs::path Scratch(const std::string& name) {
  const fs::path folder = fs::path(std::getenv("HOME")) / "export-file";
  fs::create_directories(folder);
  return folder / name;
}

TEST(StyleExportFileTest, ExtensionOfEachDirection) {
  // The expected values are HNX and the first letter of each language, so "Japanese to ChineseS"
  // and "Japanese to ChineseT" share HNXJC. The last four rows lack a language on one side or both
  // and give an empty extension instead of a half-built one.
  const std::pair<const char*, const char*> cases[] = {{"English to Japanese", "HNXEJ"},
                                                       {"Japanese to English", "HNXJE"},
                                                       {"Japanese to ChineseS", "HNXJC"},
                                                       {"Japanese to ChineseT", "HNXJC"},
                                                       {"ChineseS to Japanese", "HNXCJ"},
                                                       {"", ""},
                                                       {" to Japanese", ""},
                                                       {"English", ""},
                                                       {"English to ", ""}};
  for (const auto& [direction, extension] : cases) {
    EXPECT_EQ(MakeStyleFileExtension(direction), extension) << direction;
  }
}

// A file with a name, summary information, two file streams (one empty) and
// a manifest; no "Preferences", which only an engine's object writes.
fs::path GoodFile() {
  const fs::path path = Scratch("good.HNXEJ");
  auto prefs = MakeComObject<FakePreferences>();
  prefs->values = {{u"PreferencesAuthor", u"Ａ"}, {u"PreferencesComments", u""}};
  StyleExportFile file = StyleExportFile::Create(path);
  file.WriteStyleName(u"Wörk");
  file.WriteSummaryInformation(prefs.Get());
  WriteFileAtomically(Scratch("a"), std::string_view("0123456789"));
  file.WriteFileStream(0, Scratch("a"));
  // No file of this name is made here, so stream 1 covers a source that cannot be opened; it still
  // takes its number and is counted.
  file.WriteFileStream(1, Scratch("missing"));
  // Both entries carry the same reference; the second reaches its own file by replacing the
  // extension, so A.zduej leads to A.pri.
  const std::vector<StyleFile> files = {
      {"/x/USER/A.zduej", kUserDictionaries, u"file:///A.zduej", kUserDictionaries},
      {"/x/USER/A.pri", kUserDictionaries, u"file:///A.zduej", kUserDictionaries,
       StyleFile::Part::kReplaceExtension, ".pri"}};
  file.WriteManifest("English to Japanese", files);
  file.Commit();
  return path;
}

TEST(StyleExportFileTest, WritesAndReadsBack) {
  const fs::path missing = Scratch("never.HNXEJ");
  {
    StyleExportFile file = StyleExportFile::Create(missing);
    file.WriteStyleName(u"x");
  }
  EXPECT_FALSE(fs::exists(missing)) << "nothing reaches the disk before Commit";

  const StyleExportFile file = StyleExportFile::Open(GoodFile());
  EXPECT_EQ(file.ReadStyleName(), u"Wörk");
  EXPECT_EQ(file.CountFileStreams(), 2u);
  const std::vector<BYTE> first = file.ReadFileStream(0);
  EXPECT_EQ(std::string(first.begin(), first.end()), "0123456789");
  EXPECT_TRUE(file.ReadFileStream(1).empty()) << "a file that cannot be opened is an empty entry";
  const std::optional<FileManifest> manifest = file.ReadManifest();
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->direction, "English to Japanese");
  ASSERT_EQ(manifest->entries.size(), 2u);
  EXPECT_EQ(manifest->entries[1].tail, ".pri");
  EXPECT_EQ(manifest->entries[1].part, StyleFile::Part::kReplaceExtension);
  auto prefs = MakeComObject<FakePreferences>();
  file.ReadSummaryInformation(prefs.Get());
  EXPECT_EQ(prefs->values[u"PreferencesAuthor"], u"Ａ");
  // The key is counted rather than subscripted, because a subscript would insert the missing key.
  EXPECT_EQ(prefs->values.count(u"PreferencesComments"), 0u) << "an empty text adds nothing";
}

// Element layouts a reader must refuse: the name without its zero, a gap in
// the stream numbers, a count past the stream's end.
TEST(StyleExportFileTest, RefusesMalformedElements) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, std::vector<BYTE>>> streams;
  };
  // Counts are four bytes, low byte first: {9, 0, 0, 0, 1} announces nine bytes and supplies one.
  // {0, 0} is a valid empty name, a lone terminating zero, so in the later cases the name is not
  // what gets refused.
  const std::vector<Case> cases = {
      {"a name without its zero", {{u"StyleName", {'A', 0}}}},
      {"a gap in the file streams",
       {{u"StyleName", {0, 0}},
        {u"Dictionaries_0", {0, 0, 0, 0}},
        {u"Dictionaries_2", {0, 0, 0, 0}}}},
      {"a count past the stream's end",
       {{u"StyleName", {0, 0}}, {u"Dictionaries_0", {9, 0, 0, 0, 1}}}},
      {"a leading zero", {{u"StyleName", {0, 0}}, {u"Dictionaries_00", {0, 0, 0, 0}}}},
      {"a manifest cut short", {{u"StyleName", {0, 0}}, {u"FileManifest", {1, 0, 0, 0, 9}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = Scratch("bad.HNXEJ");
    {
      // The storage is opened for exclusive use, so this inner scope has to release it before the
      // reader opens the same path.
      ComPtr<IStorage> root;
      ASSERT_EQ(StgCreateDocfile(path.u16string().c_str(),
                                 STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                 root.GetAddressOf()),
                S_OK);
      for (const auto& [name, bytes] : c.streams) {
        ComPtr<IStream> stream;
        ASSERT_EQ(root->CreateStream(name.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE,
                                     0, 0, stream.GetAddressOf()),
                  S_OK);
        ULONG written = 0;
        ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
      }
      ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_STREQ(ReadStyleExportFile(path), "refused");
  }
}

TEST(StyleExportFileTest, SurvivesAnySingleByteChangeOrTruncation) {
  const std::vector<BYTE> good = ReadWholeFile(GoodFile());
  const fs::path path = Scratch("swept.HNXEJ");
  // The undamaged file must read, otherwise the refusals counted below would say nothing about the
  // damage.
  ASSERT_STREQ(ReadStyleExportFile(GoodFile()), "read");
  std::size_t refused = 0;
  for (std::size_t at = 0; at < good.size(); ++at) {
    // Zero, all bits set, and the lowest bit flipped: 0x41 becomes 0x00, 0xFF and 0x40. A value
    // equal to the original is skipped, since it would only give the good file again.
    for (BYTE value : {BYTE{0x00}, BYTE{0xFF}, static_cast<BYTE>(good[at] ^ 0x01)}) {
      if (value == good[at]) continue;
      std::vector<BYTE> bad = good;
      bad[at] = value;
      WritePlain(path, bad);
      // Either answer is accepted for a single variant; a crash or an escaping exception is what
      // fails the test here.
      if (std::string(ReadStyleExportFile(path)) == "refused") ++refused;
    }
    if (at % 64 == 0) {
      // The lengths are 0, 64, 128 and so on, always shorter than the whole file; the first gives
      // an empty file.
      WritePlain(path, std::span<const BYTE>(good.data(), at));
      if (std::string(ReadStyleExportFile(path)) == "refused") ++refused;
    }
  }
  // A good file of 4096 bytes would have 64 truncations and need at least 65 refusals, so refusing
  // the truncations alone is not enough: some changed bytes must be noticed too.
  EXPECT_GT(refused, good.size() / 64) << "damage is noticed, not only survived";
}

}  // namespace
}  // namespace pellam::styles
