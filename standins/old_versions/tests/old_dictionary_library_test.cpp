// The old-dictionary library through a small caller that finds, loads and
// drives it as the style manager does: the folder from "TSBMTDLLPATH", both
// exports required, mode 0 first and mode 1 when it fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fs/atomic_file.h"
#include "platform/fs/library.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"
#include "standins/old_versions/old_data_file.h"

namespace pellam::standins {
namespace {

// SetLibraryFolder writes under this key and CallLibrary reads from it; the converter also gets
// it, as UTF-8, for its first argument.
constexpr char16_t kKey[] = u"Software\\Halvorn_Corp\\PellamV21\\CommonPreferences";
using ConvertFn = int32_t (*)(const char*, const char*, const char*, int32_t);

// The defaults describe a library that was never called, and -1 stays distinct from the codes the
// tests expect of the converter.
struct CallResult {
  bool loaded = false;  // both exports found
  int32_t mode0 = -1;
  int32_t mode1 = -1;  // -1: not called
};

// Each early return hands back the defaults, so a missing key, value or library shows as loaded ==
// false with both modes at -1.
CallResult CallLibrary(const std::filesystem::path& old_file, const std::filesystem::path& target) {
  CallResult result;
  std::optional<RegKey> key = RegKey::Open(HKEY_CURRENT_USER, kKey, KEY_READ);
  if (!key) return result;
  std::optional<std::u16string> folder = key->ReadString(u"TSBMTDLLPATH");
  if (!folder) return result;
  HMODULE library = LoadLibrary((*folder + u"/p21cnvdic04b.dll").c_str());
  if (library == nullptr) return result;
  auto convert = reinterpret_cast<ConvertFn>(GetProcAddress(library, "mt_conv_dic_lver_to_uver"));
  // The progress export is only looked up, not called; its absence alone keeps the converter from
  // running.
  if (convert != nullptr && GetProcAddress(library, "get_cnvdic_progress") != nullptr) {
    result.loaded = true;
    const std::string path = ToUtf8(kKey);
    result.mode0 = convert(path.c_str(), old_file.c_str(), target.c_str(), 0);
    if (result.mode0 != 0)
      result.mode1 = convert(path.c_str(), old_file.c_str(), target.c_str(), 1);
  }
  // The function pointers are invalid after this, so both calls have to come before it.
  FreeLibrary(library);
  return result;
}

// Returns void because the ASSERT macros leave the function without a value.
void SetLibraryFolder(const std::filesystem::path& folder) {
  std::optional<RegKey> key = RegKey::Create(HKEY_CURRENT_USER, kKey);
  ASSERT_TRUE(key);
  ASSERT_EQ(key->WriteString(u"TSBMTDLLPATH", ToUtf16(folder.string())), ERROR_SUCCESS);
}

// Empties the folder before and after each test, so files of an aborted run cannot leak in. The
// registry value is not reset here, which is why each test sets the library folder first.
class OldDictionaryLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The second entry has a tab in its first field, the separator of the target format, so only the
  // first one can reach the target.
  std::filesystem::path Write(const std::string& name, uint16_t version) {
    OldDataFile file;
    file.kind = OldDataKind::kJapaneseEnglishDictionary;
    file.version = version;
    file.entries = {{u"猫", u"ねこ", u"cat", OldDataFile::kNounPos},
                    {u"tab\t", u"", u"refused", OldDataFile::kNounPos}};
    WriteFileAtomically(folder_ / name, file.Serialize());
    return folder_ / name;
  }
  std::string Target() const {
    auto bytes = ReadWholeFile(folder_ / "Mine.jau");
    return {bytes.begin(), bytes.end()};
  }

  const std::filesystem::path folder_ = std::filesystem::temp_directory_path() / "old-library";
};

TEST_F(OldDictionaryLibraryTest, ModeZeroTakesTheCurrentVersionAndModeOneTheOldest) {
  SetLibraryFolder(PELLAM_BIN_DIR);
  // A version 2 file succeeds in mode 0, so mode 1 stays at -1. A version 1 file gets code 4 from
  // mode 0 and then 0 from mode 1.
  const struct {
    uint16_t version;
    int32_t mode0;
    int32_t mode1;
  } cases[] = {{2, 0, -1}, {1, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Without this the second case could pass on the target that the first case wrote.
    std::filesystem::remove(folder_ / "Mine.jau");
    const CallResult result = CallLibrary(Write("Mine.jud", c.version), folder_ / "Mine.jau");
    EXPECT_TRUE(result.loaded);
    EXPECT_EQ(result.mode0, c.mode0);
    EXPECT_EQ(result.mode1, c.mode1);
    EXPECT_EQ(Target(), "# Pellam user data\n猫\tねこ\t1\tcat\n");
  }
}

TEST_F(OldDictionaryLibraryTest, RefusedFilesLeaveTheTargetAsItWas) {
  SetLibraryFolder(PELLAM_BIN_DIR);
  WriteFileAtomically(folder_ / "Mine.jau", std::string_view("before"));
  std::vector<uint8_t> damaged = ReadWholeFile(Write("Damaged.jud", 2));
  // One byte less leaves the last text shorter than its stored length.
  damaged.pop_back();
  WriteFileAtomically(folder_ / "Damaged.jud", damaged);
  // A valid file without entries: only its kind differs from what the library converts.
  OldDataFile other;
  other.kind = OldDataKind::kEnglishJapaneseDictionary;
  WriteFileAtomically(folder_ / "Other.jud", other.Serialize());
  // Mode 1 runs after each of these failures and must give the same code, since the older mode
  // cannot help with damage, another kind or a missing file.
  const struct {
    const char* file;
    int32_t code;
  } cases[] = {{"Damaged.jud", 3}, {"Other.jud", 6}, {"Missing.jud", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const CallResult result = CallLibrary(folder_ / c.file, folder_ / "Mine.jau");
    EXPECT_EQ(result.mode0, c.code);
    EXPECT_EQ(result.mode1, c.code);
    EXPECT_EQ(Target(), "before");
  }
}

TEST_F(OldDictionaryLibraryTest, ALibraryWithoutTheProgressExportIsRefused) {
  SetLibraryFolder(PELLAM_LIBRARY_WITHOUT_PROGRESS_DIR);
  const CallResult result = CallLibrary(Write("Mine.jud", 2), folder_ / "Mine.jau");
  EXPECT_FALSE(result.loaded);
  // The converter must not have been called, although this library does export it.
  EXPECT_EQ(result.mode0, -1);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Mine.jau"));
}

}  // namespace
}  // namespace pellam::standins
