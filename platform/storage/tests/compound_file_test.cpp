/*
 * Checks the compound-file writer and reader against each other, against olefile and against
 * damaged input. Good trees go through WriteCompoundFile and ReadCompoundFile and are compared by
 * ExpectSameTree. For damage, a test copies one good image, changes the copy and passes it to
 * ReadError, which turns a StorageError into its HRESULT. Any other exception escapes ReadError
 * and fails the test, which is what the byte sweep relies on.
 */
#include "platform/storage/compound_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/storage/storage_error.h"
#include "platform/storage/tests/cfb_fixture.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

using testing::CfbLayout;
using testing::Get32;
using testing::Put32;

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

// Children are matched by name, not position, since the format keeps siblings in a search tree and
// their order may differ after reading. A failed ASSERT leaves only the current level of the
// recursion.
void ExpectSameTree(const Element& want, const Element& got, const std::string& path = "") {
  ASSERT_EQ(want.is_storage, got.is_storage) << path;
  EXPECT_EQ(want.clsid, got.clsid) << path;
  EXPECT_EQ(want.data, got.data) << path;
  ASSERT_EQ(want.children.size(), got.children.size()) << path;
  for (const auto& w : want.children) {
    auto g = got.FindChild(w->name);
    ASSERT_TRUE(g) << path << "/" << ToUtf8(w->name);
    EXPECT_EQ(g->name, w->name);
    ExpectSameTree(*w, *g, path + "/" + ToUtf8(w->name));
  }
}

// The temporary stream is closed at the end of the statement, so the file is complete before
// olefile opens it.
void WriteFile(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

HRESULT ReadError(std::span<const BYTE> bytes) {
  try {
    ReadCompoundFile(bytes);
    return S_OK;
  } catch (const StorageError& e) {
    return e.hr();
  }
}

TEST(CompoundFileTest, RoundTripsThroughOurReaderAndOlefile) {
  for (CfbVersion version : {CfbVersion::k3, CfbVersion::k4}) {
    SCOPED_TRACE(static_cast<int>(version));
    auto tree = testing::SampleTree();
    std::vector<BYTE> bytes = WriteCompoundFile(*tree, version);
    // The minor version fills the low half of this word and the major version, at 0x1A, the high
    // half, so the shift leaves 3 or 4.
    EXPECT_EQ(Get32(bytes, 0x18) >> 16, static_cast<std::uint32_t>(version)) << "major version";

    auto back = ReadCompoundFile(bytes);
    ExpectSameTree(*tree, *back);

    auto file = testing::TempDir() / "sample.cfb";
    WriteFile(file, bytes);
    EXPECT_EQ(testing::OlefileListing(file),
              testing::ExpectedListing(*tree, static_cast<int>(version)));
  }
}

TEST(CompoundFileTest, WritesAnEmptyFile) {
  auto root = Element::NewStorage(u"Root Entry");
  auto bytes = WriteCompoundFile(*root);
  auto back = ReadCompoundFile(bytes);
  EXPECT_TRUE(back->is_storage);
  EXPECT_TRUE(back->children.empty());
}

TEST(CompoundFileTest, RefusesNamesTheFormatCannotHold) {
  // A directory entry has 64 bytes for the name, room for 31 UTF-16 units and a null, so 32 is the
  // first length that does not fit.
  for (std::u16string name : {std::u16string(32, u'x'), std::u16string(u"a/b"), std::u16string()}) {
    auto root = Element::NewStorage(u"Root Entry");
    root->children.push_back(Element::NewStream(name));
    try {
      WriteCompoundFile(*root);
      ADD_FAILURE() << "accepted " << ToUtf8(name);
    } catch (const StorageError& e) {
      EXPECT_EQ(e.hr(), STG_E_INVALIDNAME);
    }
  }
}

// Each case damages a good file in one way; reading must fail cleanly.
TEST(CompoundFileTest, DamagedFilesGiveErrors) {
  auto tree = testing::SampleTree();
  const std::vector<BYTE> good = WriteCompoundFile(*tree);
  // CfbLayout assumes 512-byte sectors, so the default version has to be 3. It refers to good,
  // which stays unchanged while the cases damage copies.
  const CfbLayout layout(good);
  const std::uint32_t big = layout.FindEntry(u"訳語の辞書");  // in regular sectors
  const std::uint32_t small = layout.FindEntry(u"CONTENTS");  // in the mini stream
  const std::uint32_t sub = layout.FindEntry(u"Workspace");
  // Offset 116 of a directory entry holds the first sector and 120 the size. The 5000-byte stream
  // takes ten sectors, and cases below count on big_start + 1 being its second, so the writer has
  // to lay them out in a row.
  const std::uint32_t big_start = Get32(good, layout.DirEntryOffset(big) + 116);

  struct Case {
    const char* what;
    std::function<void(std::vector<BYTE>&)> damage;
    HRESULT want;
  };
  // The expected code depends on what is damaged: the signature, a header field, or the structure
  // behind them. The false sizes stay in their own store: 50000 exceeds the 5120 bytes of the ten
  // sectors, while 4000 exceeds the one 64-byte mini sector of CONTENTS yet remains under the 4096
  // cutoff. Offsets 68, 72 and 76 of an entry are its left sibling, right sibling and child.
  const Case cases[] = {
      {"bad signature", [](auto& f) { f[0] = 0; }, STG_E_FILEALREADYEXISTS},
      {"shorter than a signature", [](auto& f) { f.resize(4); }, STG_E_FILEALREADYEXISTS},
      {"header only half there", [](auto& f) { f.resize(300); }, STG_E_DOCFILECORRUPT},
      {"sector shift out of range", [](auto& f) { f[0x1E] = 30; }, STG_E_INVALIDHEADER},
      {"unknown byte order", [](auto& f) { f[0x1C] = 0; }, STG_E_INVALIDHEADER},
      {"truncated to half", [](auto& f) { f.resize(f.size() / 2); }, STG_E_DOCFILECORRUPT},
      {"directory chain loops on itself",
       [&](auto& f) {
         Put32(f, layout.FatEntryOffset(layout.dir_sectors[0]), layout.dir_sectors[0]);
       },
       STG_E_DOCFILECORRUPT},
      {"stream chain loops",
       [&](auto& f) { Put32(f, layout.FatEntryOffset(big_start + 1), big_start); },
       STG_E_DOCFILECORRUPT},
      {"stream chain leaves the file",
       [&](auto& f) { Put32(f, layout.FatEntryOffset(big_start + 1), 0x00FFFFF0); },
       STG_E_DOCFILECORRUPT},
      {"stream starts past the end of the file",
       [&](auto& f) { Put32(f, layout.DirEntryOffset(big) + 116, 0x00FFFFF0); },
       STG_E_DOCFILECORRUPT},
      {"stream longer than its chain",
       [&](auto& f) { Put32(f, layout.DirEntryOffset(big) + 120, 50000); }, STG_E_DOCFILECORRUPT},
      {"small stream longer than its chain",
       [&](auto& f) { Put32(f, layout.DirEntryOffset(small) + 120, 4000); }, STG_E_DOCFILECORRUPT},
      {"directory sibling points to itself",
       [&](auto& f) { Put32(f, layout.DirEntryOffset(small) + 68, small); }, STG_E_DOCFILECORRUPT},
      {"storage's child is its parent",
       [&](auto& f) { Put32(f, layout.DirEntryOffset(sub) + 76, 0); }, STG_E_DOCFILECORRUPT},
      // The two below made libgsf leak the entries it read for the siblings.
      {"root has a left sibling", [&](auto& f) { Put32(f, layout.DirEntryOffset(0) + 68, small); },
       STG_E_DOCFILECORRUPT},
      {"root has a right sibling", [&](auto& f) { Put32(f, layout.DirEntryOffset(0) + 72, big); },
       STG_E_DOCFILECORRUPT},
      {"sibling index out of range",
       [&](auto& f) { Put32(f, layout.DirEntryOffset(small) + 72, 5000); }, STG_E_DOCFILECORRUPT},
      {"FAT sector index out of range", [](auto& f) { Put32(f, 0x4C, 0x00FFFFF0); },
       STG_E_DOCFILECORRUPT},
      {"FAT ends early", [&](auto& f) { Put32(f, layout.FatEntryOffset(big_start), kEndOfChain); },
       STG_E_DOCFILECORRUPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bad = good;
    c.damage(bad);
    EXPECT_EQ(ReadError(bad), c.want);
  }
}

// A bounded sweep in the fuzzer's spirit: every byte of a good file set to
// a few values must give either a tree or a StorageError.
TEST(CompoundFileTest, SurvivesAnySingleByteChange) {
  const std::vector<BYTE> good = WriteCompoundFile(*testing::SampleTree());
  std::size_t refused = 0;
  for (std::size_t at = 0; at < good.size(); ++at) {
    // A byte of 0x00 is tried as 0x00, 0xFF and 0x01, so some images are unchanged and S_OK is a
    // valid result; the final check only shows that some changes were refused.
    for (BYTE value : {BYTE{0x00}, BYTE{0xFF}, static_cast<BYTE>(good[at] ^ 0x01)}) {
      std::vector<BYTE> bad = good;
      bad[at] = value;
      if (FAILED(ReadError(bad))) ++refused;
    }
  }
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace pellam
