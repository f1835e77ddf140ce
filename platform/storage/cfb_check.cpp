/*
 * Walks a compound file's header, allocation tables, sector chains and directory tree over the raw
 * bytes, throws at the first damage found, and returns how many entries hang below the root. The
 * passes of Checker run in a fixed order because each feeds the next: the header gives the sector
 * size, the FAT lets chains be followed, the directory gives the root entry, and the root entry
 * locates the mini stream that small streams live in. One table of sector owners is shared by the
 * passes, so an overlap between two different structures is caught as well as a loop within one.
 */
#include "platform/storage/cfb_check.h"

#include <string>
#include <vector>

#include "platform/storage/storage_error.h"

namespace pellam {
namespace {

constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::size_t kDirEntrySize = 128;
constexpr std::size_t kMiniSectorSize = 64;
constexpr std::uint64_t kMiniStreamCutoff = 4096;

[[noreturn]] void BadHeader(const std::string& what) {
  throw StorageError(STG_E_INVALIDHEADER, "invalid compound-file header: " + what);
}

[[noreturn]] void Corrupt(const std::string& what) {
  throw StorageError(STG_E_DOCFILECORRUPT, "damaged compound file: " + what);
}

// One Run per object: the FAT, directory and mini FAT tables are appended to and not cleared. The
// bytes are borrowed and must outlive the object.
class Checker {
 public:
  explicit Checker(std::span<const BYTE> file) : file_(file) {}

  std::size_t Run() {
    ReadHeader();
    ReadFat();
    ReadDirectory();
    ReadMiniFat();
    return WalkTree();
  }

 private:
  std::uint32_t U32(std::size_t at) const {
    // The top byte is made unsigned before the shift, since a BYTE promotes to int and 0x80 << 24
    // would reach the sign bit.
    return file_[at] | file_[at + 1] << 8 | file_[at + 2] << 16 |
           static_cast<std::uint32_t>(file_[at + 3]) << 24;
  }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(file_[at] | file_[at + 1] << 8);
  }
  std::uint64_t U64(std::size_t at) const {
    return U32(at) | static_cast<std::uint64_t>(U32(at + 4)) << 32;
  }
  std::size_t SectorOffset(std::uint32_t sector) const { return (sector + 1) * sector_size_; }
  bool IsFullSector(std::uint32_t sector) const { return sector < full_sectors_; }

  void ReadHeader() {
    // This one test covers every header field read later, up to the last DIFAT entry: 0x4C + 4 *
    // 109 = 512.
    if (file_.size() < kHeaderSize) Corrupt("the header is cut short");
    std::uint16_t major = U16(0x1A);
    if (major != 3 && major != 4) BadHeader("unknown major version");
    if (U16(0x1C) != 0xFFFE) BadHeader("unknown byte order");
    std::uint16_t shift = U16(0x1E);
    if ((major == 3 && shift != 9) || (major == 4 && shift != 12)) BadHeader("wrong sector size");
    if (U16(0x20) != 6) BadHeader("wrong mini sector size");
    if (U32(0x38) != kMiniStreamCutoff) BadHeader("wrong mini stream cutoff");
    sector_size_ = std::size_t{1} << shift;
    version_ = major;
    // Sectors after the header sector. A version-4 header still occupies a
    // whole 4096-byte sector.
    full_sectors_ = file_.size() < sector_size_ ? 0 : (file_.size() - sector_size_) / sector_size_;
    // Counts a cut-off last sector too. With 512-byte sectors, a 1300-byte file has 788 bytes
    // after the header: one full sector, but two in this count.
    any_sectors_ = file_.size() <= sector_size_
                       ? 0
                       : (file_.size() - sector_size_ + sector_size_ - 1) / sector_size_;
    sector_owner_.assign(any_sectors_, false);
  }

  // Marks a sector as taken; each sector belongs to one structure at most.
  void Claim(std::uint32_t sector, bool full) {
    // Tables that are read whole ask for a full sector; a chain may end in the cut-off last sector
    // of the file.
    if (sector >= any_sectors_ || (full && !IsFullSector(sector))) {
      Corrupt("a sector lies past the end of the file");
    }
    if (sector_owner_[sector]) Corrupt("a sector chain loops or crosses another");
    sector_owner_[sector] = true;
  }

  void ReadFat() {
    std::uint32_t fat_count = U32(0x2C);
    std::uint32_t difat_count = U32(0x48);
    std::size_t per_difat = sector_size_ / 4 - 1;
    // Testing the counts against the file's own sectors also bounds the reservation made for the
    // FAT below.
    if (fat_count > any_sectors_ || difat_count > any_sectors_) Corrupt("too many FAT sectors");
    std::vector<std::uint32_t> fat_sectors;
    for (std::size_t i = 0; i < kHeaderDifatEntries && fat_sectors.size() < fat_count; ++i) {
      fat_sectors.push_back(U32(0x4C + 4 * i));
    }
    std::uint32_t difat = U32(0x44);
    for (std::uint32_t n = 0; fat_sectors.size() < fat_count; ++n) {
      // Here n is the number of DIFAT sectors used so far. With 512-byte sectors each lists 127
      // FAT sectors and links on from its last slot, so 200 FAT sectors take 109 from the header
      // and 91 from one DIFAT sector.
      if (n == difat_count || difat > kMaxRegularSector) Corrupt("the DIFAT ends early");
      Claim(difat, true);
      std::size_t at = SectorOffset(difat);
      for (std::size_t i = 0; i < per_difat && fat_sectors.size() < fat_count; ++i) {
        fat_sectors.push_back(U32(at + 4 * i));
      }
      difat = U32(at + 4 * per_difat);
    }
    fat_.reserve(fat_count * sector_size_ / 4);
    for (std::uint32_t s : fat_sectors) {
      if (s > kMaxRegularSector) Corrupt("a FAT sector is missing");
      Claim(s, true);
      for (std::size_t at = SectorOffset(s), end = at + sector_size_; at < end; at += 4) {
        fat_.push_back(U32(at));
      }
    }
  }

  // Follows a chain of regular sectors, claiming each one. Needs at least
  // `min_bytes` of data in it, all inside the file.
  std::vector<std::uint32_t> Chain(std::uint32_t start, std::uint64_t min_bytes, const char* what) {
    std::vector<std::uint32_t> chain;
    std::uint64_t have = 0;
    for (std::uint32_t s = start; s != kEndOfChain; s = fat_[s]) {
      // Must come before the loop step reads fat_[s]. A chain that loops comes back to a claimed
      // sector, so the walk ends.
      if (s >= fat_.size() || s > kMaxRegularSector) Corrupt(std::string(what) + " leaves the FAT");
      Claim(s, false);
      chain.push_back(s);
      std::uint64_t in_file = std::min<std::uint64_t>(sector_size_, file_.size() - SectorOffset(s));
      // Only the bytes still needed must be in the file. For 700 bytes in 512-byte sectors, the
      // second sector may be cut off after 188 bytes but not sooner.
      if (have < min_bytes && min_bytes - have > in_file && in_file < sector_size_) {
        Corrupt(std::string(what) + " runs past the end of the file");
      }
      have += sector_size_;
    }
    if (have < min_bytes) Corrupt(std::string(what) + " is shorter than its size");
    return chain;
  }

  void ReadDirectory() {
    // Asking for one byte rejects an empty chain, so dir_offsets_[0], the root entry, exists for
    // the later passes.
    auto chain = Chain(U32(0x30), 1, "the directory");
    for (std::uint32_t s : chain) {
      if (!IsFullSector(s)) Corrupt("the directory is cut short");
      for (std::size_t at = SectorOffset(s), end = at + sector_size_; at < end;
           at += kDirEntrySize) {
        dir_offsets_.push_back(at);
      }
    }
    if (file_[dir_offsets_[0] + 66] != 5) Corrupt("the first directory entry is not the root");
    // libgsf reads the root's siblings into entries that belong to no
    // storage and are never freed; the format allows the root none.
    if (U32(dir_offsets_[0] + 68) != kNoStream || U32(dir_offsets_[0] + 72) != kNoStream) {
      Corrupt("the root entry has siblings");
    }
  }

  void ReadMiniFat() {
    std::uint32_t count = U32(0x40);
    // With no mini FAT, mini_sectors_ stays 0, and WalkTree rejects a small stream that is not
    // empty.
    if (count == 0) return;
    auto chain = Chain(U32(0x3C), std::uint64_t{count} * sector_size_, "the mini FAT");
    // Chain has shown that the first count sectors exist and are complete, so they can be read
    // whole. Sectors beyond them are claimed but not read.
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t at = SectorOffset(chain[i]), end = at + sector_size_; at < end; at += 4) {
        mini_fat_.push_back(U32(at));
      }
    }
    std::size_t root = dir_offsets_[0];
    std::uint64_t mini_stream_size = U64(root + 120);
    Chain(U32(root + 116), mini_stream_size, "the mini stream");
    mini_sectors_ = mini_stream_size / kMiniSectorSize;
    // Sized after Chain has matched the mini stream's size to sectors that are present, so a
    // damaged size cannot ask for a huge table.
    mini_owner_.assign(mini_sectors_, false);
  }

  void CheckMiniChain(std::uint32_t start, std::uint64_t size) {
    std::uint64_t have = 0;
    for (std::uint32_t s = start; s != kEndOfChain; s = mini_fat_[s]) {
      if (s >= mini_fat_.size() || s >= mini_sectors_)
        Corrupt("a small stream leaves the mini stream");
      if (mini_owner_[s]) Corrupt("a small stream's chain loops or crosses another");
      mini_owner_[s] = true;
      have += kMiniSectorSize;
    }
    // A 100-byte stream needs two mini sectors of 64 bytes. A chain longer than needed is
    // accepted.
    if (have < size) Corrupt("a small stream is shorter than its size");
  }

  std::size_t WalkTree() {
    std::vector<bool> seen(dir_offsets_.size(), false);
    seen[0] = true;
    std::size_t elements = 0;
    // An explicit stack, not recursion: the sibling links of a damaged file can form a list as
    // long as the directory, which could exhaust the call stack.
    std::vector<std::uint32_t> pending{U32(dir_offsets_[0] + 76)};
    while (!pending.empty()) {
      std::uint32_t index = pending.back();
      pending.pop_back();
      if (index == kNoStream) continue;
      if (index >= dir_offsets_.size()) Corrupt("a directory link points outside the directory");
      if (seen[index]) Corrupt("the directory tree loops");
      seen[index] = true;
      ++elements;
      std::size_t at = dir_offsets_[index];
      std::uint16_t name_bytes = U16(at + 64);
      // The length is in bytes and includes the terminator, so a two-letter name has 6.
      if (name_bytes < 2 || name_bytes > 64 || name_bytes % 2 != 0)
        Corrupt("a name has a bad length");
      BYTE type = file_[at + 66];
      pending.push_back(U32(at + 68));
      pending.push_back(U32(at + 72));
      if (type == 1) {
        pending.push_back(U32(at + 76));
      } else if (type == 2) {
        std::uint64_t size = version_ == 3 ? U32(at + 120) : U64(at + 120);
        // An empty stream owns no sectors, so its start field is not looked at.
        if (size == 0) continue;
        // The size alone decides where the data lies: 4095 bytes are followed through the mini
        // FAT, 4096 through the FAT.
        if (size < kMiniStreamCutoff) {
          CheckMiniChain(U32(at + 116), size);
        } else {
          Chain(U32(at + 116), size, "a stream");
        }
      } else {
        Corrupt("a directory entry has a bad type");
      }
    }
    return elements;
  }

  std::span<const BYTE> file_;
  std::size_t sector_size_ = 512;
  int version_ = 3;
  std::size_t full_sectors_ = 0;
  std::size_t any_sectors_ = 0;
  std::vector<bool> sector_owner_;
  std::vector<std::uint32_t> fat_;
  std::vector<std::size_t> dir_offsets_;
  std::vector<std::uint32_t> mini_fat_;
  std::uint64_t mini_sectors_ = 0;
  std::vector<bool> mini_owner_;
};

}  // namespace

std::size_t CheckCompoundFileStructure(std::span<const BYTE> file) {
  return Checker(file).Run();
}

}  // namespace pellam
