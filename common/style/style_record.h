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

  // The record of `entries`, byte for byte.
  static std::vector<BYTE> Encode(const PreferenceTable::Entries& entries);
  // Its length in bytes.
  static std::uint64_t EncodedSize(const PreferenceTable::Entries& entries);

  // Writes the record to `stream`. Throws StorageError: the stream's own
  // failure, STG_E_WRITEFAULT when it takes fewer bytes than given.
  static void Write(const PreferenceTable::Entries& entries, IStream* stream);

  // Reads one record from `stream`, leaving the stream just after it. When a
  // name occurs twice its first value wins. Throws StorageError: the stream's
  // own failure, STG_E_READFAULT for a short read or a text longer than
  // kMaxTextUnits (refused before its text is read).
  static PreferenceTable::Entries Read(IStream* stream);
};

}  // namespace pellam
