/*
 * Builds sample data for the storage tests and looks into written files from outside the storage
 * reader. CfbLayout walks the raw header, FAT and directory so that a test can patch one exact
 * field with Put32. OlefileListing has a Python program describe a file as text, and
 * ExpectedListing makes the same text from an Element tree, so the two formats have to change
 * together.
 */
#include "platform/storage/tests/cfb_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "platform/com/com_ptr.h"
#include "platform/storage/memory_stream.h"
#include "platform/text/utf.h"

namespace pellam::testing {

void PutStream(IStorage* storage, const char16_t* name, const std::vector<BYTE>& bytes) {
  ComPtr<IStream> s;
  ASSERT_EQ(storage->CreateStream(name, kCreate, 0, 0, s.GetAddressOf()), S_OK);
  ULONG written = 0;
  ASSERT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
  EXPECT_EQ(written, bytes.size());
}

std::vector<BYTE> GetStream(IStorage* storage, const char16_t* name) {
  ComPtr<IStream> s;
  EXPECT_EQ(storage->OpenStream(name, nullptr, kRead, 0, s.GetAddressOf()), S_OK);
  std::vector<BYTE> bytes;
  if (s) {
    EXPECT_EQ(ReadStreamBytes(s.Get(), &bytes), S_OK);
  }
  return bytes;
}

PROPSPEC PropertyId(PROPID id) {
  PROPSPEC key{};
  key.ulKind = PRSPEC_PROPID;
  key.propid = id;
  return key;
}

std::shared_ptr<Element> SampleTree() {
  auto root = Element::NewStorage(u"Root Entry");
  root->clsid = MakeGuid("{0C5F2A41-7A1B-4B7D-9C3E-112233445566}");
  auto contents = Element::NewStream(u"CONTENTS");
  contents->data = {0, 1, 0, 2, 0xFF, 0, 0};
  auto japanese = Element::NewStream(u"訳語の辞書");
  for (int i = 0; i < 5000; ++i) japanese->data.push_back(static_cast<BYTE>(i * 7));
  auto empty = Element::NewStream(u"Empty");
  auto sub = Element::NewStorage(u"Workspace");
  sub->clsid = MakeGuid("{11111111-2222-3333-4444-555555555555}");
  auto inner = Element::NewStream(u"Inner");
  inner->data = {'i', 0, 'n'};
  sub->children.push_back(inner);
  root->children = {contents, japanese, empty, sub};
  return root;
}

// Bytes 78 56 34 12 give 0x12345678. The top byte is widened before its shift because a value of
// 0x80 or more would otherwise reach the sign bit of int. at() throws when the field runs past the
// end.
std::uint32_t Get32(const std::vector<BYTE>& f, std::size_t at) {
  return f.at(at) | f.at(at + 1) << 8 | f.at(at + 2) << 16 |
         static_cast<std::uint32_t>(f.at(at + 3)) << 24;
}

void Put32(std::vector<BYTE>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f.at(at + i) = static_cast<BYTE>(v >> (8 * i));
}

// Keeps a reference, so the image must outlive the layout. The FAT sectors are collected first
// because following the directory chain needs FatEntryOffset. The header has room for 109 FAT
// sector numbers, from 0x4C up to byte 512.
CfbLayout::CfbLayout(const std::vector<BYTE>& f) : file(f) {
  std::uint32_t fat_count = Get32(f, 0x2C);
  for (std::uint32_t i = 0; i < fat_count && i < 109; ++i)
    fat_sectors.push_back(Get32(f, 0x4C + 4 * i));
  // Values from 0xFFFFFFFA up are markers rather than sectors and end the walk; the cap of 1000
  // ends a chain that loops.
  for (std::uint32_t s = Get32(f, 0x30); s < 0xFFFFFFFA && dir_sectors.size() < 1000;
       s = Get32(f, FatEntryOffset(s))) {
    dir_sectors.push_back(s);
  }
}

// A 512-byte sector holds 128 four-byte entries: sector 130 is entry 2 of the second FAT sector, 8
// bytes in.
std::size_t CfbLayout::FatEntryOffset(std::uint32_t sector) const {
  return SectorOffset(fat_sectors.at(sector / 128)) + 4 * (sector % 128);
}

std::size_t CfbLayout::DirEntryOffset(std::uint32_t index) const {
  return SectorOffset(dir_sectors.at(index / 4)) + 128 * (index % 4);
}

// The length at offset 64 counts bytes including the terminating null, so CONTENTS is stored as
// 18, and a length of 0 never matches. Case matters here. If nothing matches, the test fails and
// 0, the root's index, is returned.
std::uint32_t CfbLayout::FindEntry(const std::u16string& name) const {
  for (std::uint32_t i = 0; i < dir_sectors.size() * 4; ++i) {
    std::size_t at = DirEntryOffset(i);
    std::size_t bytes = file[at + 64] | file[at + 65] << 8;
    if (bytes != (name.size() + 1) * 2) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size(); ++k) {
      same = same && (file[at + 2 * k] | file[at + 2 * k + 1] << 8) == name[k];
    }
    if (same) return i;
  }
  ADD_FAILURE() << "no such directory entry";
  return 0;
}

std::string OlefileListing(const std::filesystem::path& file) {
  static const char* kScript = R"(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
print('version', ole.dll_version, 'sector', ole.sector_size, 'clsid', ole.root.clsid)
lines = []
for path in ole.listdir(streams=True, storages=True):
    name = '/'.join(path)
    if ole.get_type(path) == olefile.STGTY_STORAGE:
        lines.append(' '.join([name, 'storage', ole.getclsid(name)]))
    else:
        data = ole.openstream(path).read()
        lines.append(' '.join([name, 'stream', str(len(data)), str(sum(data)), data[:8].hex()]))
print('\n'.join(sorted(lines)))
)";
  std::string command =
      "/usr/bin/python3 -c \"$PELLAM_OLEFILE_SCRIPT\" '" + file.string() + "' 2>&1";
  // The script travels in the environment, so the shell does not interpret the script's own
  // quotes; it has to be set before popen starts the child.
  setenv("PELLAM_OLEFILE_SCRIPT", kScript, 1);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe.get())) out.append(buf.data(), n);
  return out;
}

namespace {

// olefile's form: no braces, empty for the null CLSID.
std::string ClsidText(const GUID& clsid) {
  return clsid == GUID_NULL ? "" : GuidToString(clsid).substr(1, 36);
}

// Adds one line per descendant, but none for e itself. The sample's CONTENTS gives "CONTENTS
// stream 7 258 00010002ff0000": seven bytes, their sum, then at most the first eight in hex.
void ListElement(const Element& e, const std::string& prefix, std::vector<std::string>& lines) {
  for (const auto& child : e.children) {
    std::string name = prefix + ToUtf8(child->name);
    std::string line = name;
    if (child->is_storage) {
      line += " storage " + ClsidText(child->clsid);
    } else {
      std::uint64_t sum = 0;
      std::string head;
      for (std::size_t i = 0; i < child->data.size(); ++i) {
        sum += child->data[i];
        if (i < 8) {
          static const char* kHex = "0123456789abcdef";
          head += kHex[child->data[i] >> 4];
          head += kHex[child->data[i] & 15];
        }
      }
      line +=
          " stream " + std::to_string(child->data.size()) + " " + std::to_string(sum) + " " + head;
    }
    lines.push_back(line);
    if (child->is_storage) ListElement(*child, name + "/", lines);
  }
}

}  // namespace

std::string ExpectedListing(const Element& root, int version) {
  std::vector<std::string> lines;
  ListElement(root, "", lines);
  // Byte order of UTF-8 equals code point order, so this agrees with Python's sorted.
  std::sort(lines.begin(), lines.end());
  std::string out = "version " + std::to_string(version) + " sector " +
                    std::to_string(version == 3 ? 512 : 4096) + " clsid " + ClsidText(root.clsid) +
                    "\n";
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// Named after the running test, so it works only inside one; a second call in the same test
// empties the folder again.
std::filesystem::path TempDir() {
  auto dir = std::filesystem::path(::testing::TempDir()) /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace pellam::testing
