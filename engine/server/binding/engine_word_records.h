// The translation library's two result buffers read field by field: the word
// buffer of a translated sentence (packed word records) and the lookup
// buffer of dictionary entries; and the part-of-speech names.
// Nothing read from a buffer is trusted: lengths and counts are clamped to
// their room and to the buffer, negative lengths count as 0, and reading
// stops at the buffer's end. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::engine {

inline constexpr std::size_t kWordBufferSize = 61440;
inline constexpr std::size_t kLookupBufferSize = 890000;
inline constexpr int kMaxWordRecords = 256;

// One unpacked word record; texts hold at most 80 units (the fourth 81).
struct EngineWordRecord {
  bool valid = false;
  uint16_t source_start = 0;
  uint16_t source_end = 0;  // inclusive
  std::u16string source_text;
  std::u16string headword;
  std::u16string reading;
  uint16_t target_start = 0;
  uint16_t target_end = 0;  // inclusive
  std::u16string fourth_text;
  uint8_t dictionary_kind = 0;
  uint8_t dictionary_sub_id = 0;
  uint8_t pos_code = 0;  // read as signed 8-bit
  uint16_t value_a = 0;
  uint16_t value_b = 0;
  uint16_t value_c = 0;
  uint16_t value_d = 0;

  int32_t SignedPos() const { return static_cast<int8_t>(pos_code); }
};

// Unpacks records into records[count], records[count + 1], ... until the
// record area ends, `maximum` (at most records.size()) is reached or a
// record would pass the buffer's end. Returns 0.
int UnpackEngineWordRecords(std::span<const uint8_t> buffer, int& count, int maximum,
                            std::span<EngineWordRecord> records);

struct LookupSubEntry {
  int32_t pos_code = 0;
  std::vector<std::u16string> translations;
  uint8_t first_priority = 0;
};

struct LookupEntry {
  std::u16string headword;
  std::u16string reading;
  int32_t dictionary_kind = 0;
  int32_t dictionary_sub_id = 0;
  std::vector<LookupSubEntry> sub_entries;
};

// The entries of a lookup buffer (at most 20, each with at most 8 sub-entries
// of at most 8 translations).
std::vector<LookupEntry> ReadLookupResult(std::span<const uint8_t> buffer);

// "Noun" 1, "Adjective" 2, "Verb" 3, "Adverb" 4, "Nominal Adjective" 25
// (only for Japanese words; Chinese ones know no code 25); other codes are
// "Unknown", other names 0.
std::u16string PosCodeToName(int32_t code, bool japanese_words = true);
int32_t PosNameToCode(std::u16string_view name);

}  // namespace pellam::engine
