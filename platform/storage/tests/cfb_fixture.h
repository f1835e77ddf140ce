// Helpers for the compound-file tests: a sample tree, raw access to a written
// file's header, FAT and directory for damaging it, and an independent reader.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/element.h"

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

}  // namespace pellam::testing
