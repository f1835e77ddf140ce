// The binary result buffers the engine server reads: packed word records of a
// translated sentence, and dictionary entries of lookups and walks. All
// numbers little-endian, texts UTF-16.
//
// Word buffer: u16 byte count N at 0, then N bytes of records from 4. Record:
//   0 i8 source length L1 | 1 u16 source start | 3 u16 source end (inclusive)
//   6,8 u16 values A, B (0) | 10,11,12 i8 lengths L2 headword, L3 reading,
//   L4 fourth text (the translation) | 13 u16 target start | 15 u16 target end
//   18,20 u16 values C, D (0) | 24 u8 dictionary kind | 25 u8 sub-id
//   26 u8 part of speech | 35 the four texts, no terminators.
// Lookup buffer: i32 entry count at 0, entry i at 80 + 44,496 i (at most 20):
//   512 headword and 1024 reading (256 units each, NUL-terminated) | 1536 i32
//   sense count | 1540 + 5,360 k sense k: i32 part of speech, i32 translation
//   count, 776 eight i32 lengths, 808 texts back to back, 5300 u8 priority
//   mark (1 when the sense offers several translations to choose from)
//   | 44420 i32 dictionary kind | 44424 i32 sub-id.
// Unlisted bytes of what is written are 0. Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "standins/engine/engine_session.h"

namespace pellam::standins {

inline constexpr size_t kLookupBufferBytes = 890'000;
inline constexpr size_t kLookupEntryLimit = 20;

// Packs the words of `translation` of `sentence` into `buffer` of `size`
// bytes, as many as fit. Throws kBadArgument for a null buffer or size < 4.
void PackWordRecords(std::u16string_view sentence, const Translation& translation, uint8_t* buffer,
                     int32_t size);

// Writes the count and the entries (at most kLookupEntryLimit) to `buffer`,
// which holds kLookupBufferBytes.
void PackLookupEntries(std::span<const LookupHit> hits, uint8_t* buffer);

// Entry 0 of a lookup buffer: its keys and dictionary. Throws kBadArgument when
// the count is below 1 or a text has no terminator.
struct LookupPosition {
  std::u16string headword;
  std::u16string reading;
  int32_t kind = 0;
  int32_t sub_id = 0;
};
LookupPosition ReadFirstLookupEntry(const uint8_t* buffer);

}  // namespace pellam::standins
