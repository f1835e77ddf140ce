// The translation style record: the saved image of a style's preferences.
//
// Little-endian 32-bit entry count, then per entry in table order the name
// and the value, each as a 32-bit length in UTF-16 units followed by that
// many UTF-16LE units. No header, terminator or padding. Other programs keep
// these bytes in the registry and in compound files, so they are exact.
// Stateless; any thread, one stream per call.
#pragma once

#include <cstdint>
#include <vector>

#include "common/style/preference_table.h"
#include "platform/storage/storage.h"

namespace pellam {

class StyleRecord {
 public:
  // The longest name or value a record may hold, in UTF-16 units.
  static constexpr std::uint32_t kMaxTextUnits = 102400;
  // The most entries and bytes a record may hold. A style holds a few dozen
  // preferences; the limits bound what a damaged or foreign record makes a
  // reader allocate, and how long loading it holds the caller.
  static constexpr std::uint32_t kMaxEntries = 65536;
  static constexpr std::uint32_t kMaxBytes = std::uint32_t{16} << 20;

  // The record of `entries`, byte for byte.
  static std::vector<BYTE> Encode(const PreferenceTable::Entries& entries);
  // Its length in bytes.
  static std::uint64_t EncodedSize(const PreferenceTable::Entries& entries);

  // Writes the record to `stream` in one call. Throws StorageError: the
  // stream's own failure, STG_E_WRITEFAULT when it takes fewer bytes than
  // given, STG_E_DOCFILETOOLARGE (nothing written) for entries beyond the
  // limits, which Read would refuse.
  static void Write(const PreferenceTable::Entries& entries, IStream* stream);

  // Reads one record from `stream`, leaving the stream just after it. When a
  // name occurs twice its first value wins. A stream that can seek is read
  // ahead in blocks, so that a stream of another process costs a few calls
  // rather than two per text, and set back over the bytes read past the
  // record; one that cannot is read field by field. Throws StorageError: the
  // stream's own failure, STG_E_READFAULT for a record that ends early or a
  // text longer than kMaxTextUnits (refused before room is made for it),
  // STG_E_DOCFILETOOLARGE for a count of more than kMaxEntries entries
  // (refused as soon as it is read) or more than kMaxBytes bytes. On failure the stream's seek
  // pointer is left anywhere.
  static PreferenceTable::Entries Read(IStream* stream);
};

}  // namespace pellam
