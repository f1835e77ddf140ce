/*
 * Packs translated words and dictionary hits into the byte layouts the header describes, and reads
 * the first entry of a lookup buffer back. Numbers and texts go through the small little-endian
 * writers below, so layouts don't depend on the host's byte order or alignment. Word records vary
 * in length and are appended until one doesn't fit; lookup entries have a fixed size, so entry i
 * is found by multiplication. The code keeps no state: the caller owns the buffers, and results
 * read back are copies.
 */
#include "standins/engine/result_buffers.h"

#include <algorithm>
#include <cstring>

#include "standins/common/sdk_result.h"

namespace pellam::standins {
namespace {

constexpr size_t kRecordHeaderBytes = 35;
constexpr size_t kRecordTextUnits = 80;
// The byte count at offset 0 is a u16, so the record area can't grow past what it can express,
// however large the buffer is.
constexpr size_t kMaxRecordAreaBytes = 0xFFFF;

constexpr size_t kLookupHeaderBytes = 80;
// Twenty entries after the 80-byte header take 80 + 20 * 44,496 = 890,000 bytes, exactly
// kLookupBufferBytes.
constexpr size_t kEntryBytes = 44'496;
constexpr size_t kEntryHeadword = 512;
constexpr size_t kEntryReading = 1024;
constexpr size_t kEntryTextUnits = 256;
constexpr size_t kEntrySenseCount = 1536;
constexpr size_t kEntrySenses = 1540;
constexpr size_t kEntryKind = 44'420;
constexpr size_t kEntrySubId = 44'424;
constexpr size_t kSenseBytes = 5'360;
constexpr size_t kSenseCount = 4;
constexpr size_t kSenseLengths = 776;
constexpr size_t kSenseTexts = 808;
constexpr size_t kSenseTextBytes = 4'492;
constexpr size_t kSenseMark = 5'300;

void Put8(uint8_t* at, uint8_t value) {
  *at = value;
}

// Writes byte by byte, low byte first (300 = 0x012C becomes 2C 01), because records start at
// arbitrary addresses: their texts begin at the odd offset 35.
void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t Get32(const uint8_t* at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= uint32_t{at[i]} << (8 * i);
  return static_cast<int32_t>(bits);
}

// Writes the units without terminator; returns the bytes written.
size_t PutUnits(uint8_t* at, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) Put16(at + 2 * i, text[i]);
  return 2 * text.size();
}

// Reads at most max_units units, so a text that lacks its NUL ends in an exception and not in the
// bytes of the next field.
std::u16string GetTerminated(const uint8_t* at, size_t max_units) {
  std::u16string text;
  for (size_t i = 0; i < max_units; ++i) {
    auto unit = static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8));
    if (unit == 0) return text;
    text += unit;
  }
  throw SdkError(kBadArgument, "entry text without terminator");
}

// The lexicon's limits keep every entry within the room the layout gives it.
static_assert(Lexicon::kMaxWordUnits < kEntryTextUnits);
// Eight senses end at 1540 + 8 * 5,360 = 44,420, where the dictionary kind begins, and eight
// lengths fill 776 to 808, where the texts begin. Raising either limit would overwrite the field
// that follows.
static_assert(Lexicon::kMaxSenses <= 8 && Lexicon::kMaxTranslations <= 8);
static_assert(2 * Lexicon::kMaxTranslations * Lexicon::kMaxTranslationUnits <= kSenseTextBytes);

// Relies on the lexicon's limits, asserted above, and checks no lengths itself. hit.entry must not
// be null.
void PackEntry(const LookupHit& hit, uint8_t* entry) {
  // Clearing the whole entry also supplies the NUL after headword and reading, which PutUnits
  // doesn't write.
  std::memset(entry, 0, kEntryBytes);
  PutUnits(entry + kEntryHeadword, hit.entry->headword);
  PutUnits(entry + kEntryReading, hit.entry->reading);
  const auto& senses = hit.entry->senses;
  Put32(entry + kEntrySenseCount, static_cast<int32_t>(senses.size()));
  for (size_t k = 0; k < senses.size(); ++k) {
    const LexiconSense& sense = senses[k];
    uint8_t* at = entry + kEntrySenses + kSenseBytes * k;
    size_t count = sense.translations.size();
    Put32(at, sense.pos);
    Put32(at + kSenseCount, static_cast<int32_t>(count));
    // Lengths are stored in units but offset counts bytes. For the translations 她 and 女朋友 the
    // lengths are 1 and 3, and the texts start at 808 and 810.
    size_t offset = 0;
    for (size_t t = 0; t < count; ++t) {
      const std::u16string& text = sense.translations[t];
      Put32(at + kSenseLengths + 4 * t, static_cast<int32_t>(text.size()));
      offset += PutUnits(at + kSenseTexts + offset, text);
    }
    Put8(at + kSenseMark, count > 1 ? 1 : 0);
  }
  Put32(entry + kEntryKind, hit.kind);
  Put32(entry + kEntrySubId, hit.sub_id);
}

}  // namespace

void PackWordRecords(std::u16string_view sentence, const Translation& translation, uint8_t* buffer,
                     int32_t size) {
  if (buffer == nullptr || size < 4) throw SdkError(kBadArgument, "bad word buffer");
  // size is at least 4 here, so the unsigned subtraction can't wrap.
  size_t room = std::min(static_cast<size_t>(size) - 4, kMaxRecordAreaBytes);
  size_t used = 0;
  for (const TranslatedWord& word : translation.words) {
    // Ends are inclusive: start 3 and length 2 give 4. A length of 0 at start 0 wraps around, but
    // the test below skips such words.
    size_t source_end = word.source_start + word.source_length - 1;
    size_t target_end = word.target_start + word.target_length - 1;
    if (word.source_length == 0 || word.target_length == 0 || source_end > 0xFFFF ||
        target_end > 0xFFFF) {
      // Only this word is left out; later ones are still packed.
      continue;
    }
    // A word without entry (passed through, or a particle or ending the
    // grammar translates) has its source text as headword, without reading.
    std::u16string_view headword = sentence.substr(word.source_start, word.source_length);
    std::u16string_view reading;
    if (word.entry != nullptr) {
      headword = word.entry->headword;
      reading = word.entry->reading;
    }
    // Cutting each text to 80 units lets its length fit in one byte. The source end still covers
    // the full word, so for longer words it reaches beyond the stored text.
    std::u16string_view texts[4] = {
        sentence.substr(word.source_start, std::min(word.source_length, kRecordTextUnits)),
        headword.substr(0, kRecordTextUnits), reading.substr(0, kRecordTextUnits),
        std::u16string_view(word.translation).substr(0, kRecordTextUnits)};
    size_t record_bytes = kRecordHeaderBytes;
    for (auto text : texts) record_bytes += 2 * text.size();
    // Stops at the first record that doesn't fit, even if a later one is shorter, so no record is
    // cut short and none follows a gap made by lack of room.
    if (used + record_bytes > room) break;
    uint8_t* record = buffer + 4 + used;
    std::memset(record, 0, kRecordHeaderBytes);
    Put8(record + 0, static_cast<uint8_t>(texts[0].size()));
    Put16(record + 1, static_cast<uint16_t>(word.source_start));
    Put16(record + 3, static_cast<uint16_t>(source_end));
    Put8(record + 10, static_cast<uint8_t>(texts[1].size()));
    Put8(record + 11, static_cast<uint8_t>(texts[2].size()));
    Put8(record + 12, static_cast<uint8_t>(texts[3].size()));
    Put16(record + 13, static_cast<uint16_t>(word.target_start));
    Put16(record + 15, static_cast<uint16_t>(target_end));
    Put8(record + 24, word.kind);
    Put8(record + 25, word.sub_id);
    Put8(record + 26, static_cast<uint8_t>(word.sense ? word.sense->pos : 0));
    uint8_t* text_at = record + kRecordHeaderBytes;
    for (auto text : texts) text_at += PutUnits(text_at, text);
    used += record_bytes;
  }
  // Written last, when the total is known; room has kept it within 16 bits.
  Put16(buffer, static_cast<uint16_t>(used));
  Put16(buffer + 2, 0);
}

void PackLookupEntries(std::span<const LookupHit> hits, uint8_t* buffer) {
  // Hits beyond the limit are dropped silently, and the stored count is the reduced one. Bytes
  // after the last entry keep their old content.
  size_t count = std::min(hits.size(), kLookupEntryLimit);
  std::memset(buffer, 0, kLookupHeaderBytes);
  Put32(buffer, static_cast<int32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    PackEntry(hits[i], buffer + kLookupHeaderBytes + kEntryBytes * i);
  }
}

LookupPosition ReadFirstLookupEntry(const uint8_t* buffer) {
  if (buffer == nullptr || Get32(buffer) < 1) throw SdkError(kBadArgument, "no current entry");
  const uint8_t* entry = buffer + kLookupHeaderBytes;
  return {GetTerminated(entry + kEntryHeadword, kEntryTextUnits),
          GetTerminated(entry + kEntryReading, kEntryTextUnits), Get32(entry + kEntryKind),
          Get32(entry + kEntrySubId)};
}

}  // namespace pellam::standins
