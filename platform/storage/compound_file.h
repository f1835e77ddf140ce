// Reading and writing MS-CFB compound files as a whole, through libgsf: a
// file's bytes become an Element tree in memory and back.
//
// Reading checks the structure first (see cfb_check.h), so damage is an
// error, never a crash nor a silently shortened tree.
// Any thread; calls share no state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/storage/element.h"

namespace pellam {

enum class CfbVersion {
  k3 = 3,  // 512-byte sectors; what is written unless asked otherwise
  k4 = 4,  // 4096-byte sectors
};

// The largest file each version may hold: version 3 files stay below 2 GiB so
// that every reader handles them; the writer cannot size version 4 streams
// past 32 bits.
std::uint64_t MaxCompoundFileSize(CfbVersion version);

// Whether `bytes` start with the compound-file signature.
bool HasCompoundFileSignature(std::span<const BYTE> bytes);

// Parses a whole compound file. The returned root is a storage named
// "Root Entry". Throws StorageError: STG_E_FILEALREADYEXISTS when the bytes
// are not a compound file at all, STG_E_INVALIDHEADER for a bad header,
// STG_E_DOCFILECORRUPT for damaged structures.
std::shared_ptr<Element> ReadCompoundFile(std::span<const BYTE> bytes);

// Serialises a tree. Throws StorageError (STG_E_DOCFILETOOLARGE when the
// result would exceed MaxCompoundFileSize, STG_E_INVALIDNAME for a name the
// format cannot hold).
std::vector<BYTE> WriteCompoundFile(const Element& root, CfbVersion version = CfbVersion::k3);
// The same, handing the bytes to `take` where the serialiser holds them
// (valid during the call only), without a copy of their own.
void WriteCompoundFile(const Element& root, CfbVersion version,
                       const std::function<void(std::span<const BYTE>)>& take);
// The same, written straight into the open file `fd` from its current
// position, with no copy in memory. A write error of the file throws
// std::system_error holding its errno value (ENOSPC for a full disk).
void WriteCompoundFile(const Element& root, CfbVersion version, int fd);

// A stream of a file whose root holds streams only: its name and its bytes,
// given as pieces written one after another from where they lie.
struct StreamPieces {
  std::u16string_view name;
  std::vector<std::span<const BYTE>> pieces;
};
// Writes such a file straight into `fd`, the streams in this order, with no
// tree and no copy of the pieces: the same bytes as WriteCompoundFile gives
// for a root (no class id) holding the same streams. The same errors, and
// STG_E_FILEALREADYEXISTS for two names equal ignoring case.
void WriteCompoundFile(std::span<const StreamPieces> streams, CfbVersion version, int fd);

}  // namespace pellam
