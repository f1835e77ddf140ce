// Helpers for the compound-file tests: a sample tree, raw access to a written
// file's header, FAT and directory for damaging it, and an independent reader.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/element.h"
#include "platform/storage/prop_variant.h"
#include "platform/storage/storage_file.h"

namespace pellam::testing {

// A tree with binary streams (NULs included), a Japanese name, an empty
// stream, a stream above the 4096-byte mini-stream cutoff and a sub-storage.
std::shared_ptr<Element> SampleTree();

// Little-endian field access in a file image.
std::uint32_t Get32(const std::vector<BYTE>& f, std::size_t at);
void Put32(std::vector<BYTE>& f, std::size_t at, std::uint32_t v);

// A version-3 file image laid out for damaging: offsets of its parts.
struct CfbLayout {
  explicit CfbLayout(const std::vector<BYTE>& file);
  std::size_t SectorOffset(std::uint32_t sector) const { return (sector + 1) * 512; }
  std::size_t FatEntryOffset(std::uint32_t sector) const;
  std::size_t DirEntryOffset(std::uint32_t index) const;
  std::uint32_t FindEntry(const std::u16string& name) const;

  const std::vector<BYTE>& file;
  std::vector<std::uint32_t> fat_sectors;
  std::vector<std::uint32_t> dir_sectors;
};

// Runs Debian's python3 with olefile on a file and returns its listing, one
// line per element sorted by path: "path storage CLSID" or
// "path stream size byte-sum first-bytes-hex".
std::string OlefileListing(const std::filesystem::path& file);

// The listing OlefileListing should give for a tree written in `version`.
std::string ExpectedListing(const Element& root, int version);

std::filesystem::path TempDir();

// Open modes the storage tests use.
inline constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
inline constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Classes the tests stamp on a sample file's root and sub-storage.
inline constexpr CLSID kDocClass = MakeGuid("{0C5F2A41-7A1B-4B7D-9C3E-112233445566}");
inline constexpr CLSID kSubClass = MakeGuid("{11111111-2222-3333-4444-555555555555}");

// Writes `bytes` as a new stream `name` of `storage`, and reads one back.
void PutStream(IStorage* storage, const char16_t* name, const std::vector<BYTE>& bytes);
std::vector<BYTE> GetStream(IStorage* storage, const char16_t* name);

// A property set key naming property `id`.
PROPSPEC PropertyId(PROPID id);

}  // namespace pellam::testing
