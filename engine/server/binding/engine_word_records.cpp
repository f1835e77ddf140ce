/*
 * Turns the raw byte buffers of the engine library into word records and dictionary entries, and
 * maps part-of-speech codes to names and back. Both decoders read through ByteView, so a short or
 * damaged buffer yields zeros, shorter texts or fewer items instead of a read past the end. Counts
 * and lengths taken from a buffer are clamped before use. Nothing here keeps state between calls,
 * and the results own copies of their texts.
 */
#include "engine/server/binding/engine_word_records.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pellam::engine {
namespace {

// A bounds-checked little-endian view of a buffer; reads past its end give 0.
class ByteView {
 public:
  explicit ByteView(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  uint8_t U8(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
  uint16_t U16(std::size_t at) const { return static_cast<uint16_t>(U8(at) | (U8(at + 1) << 8)); }
  int32_t I32(std::size_t at) const {
    // The halves are joined as unsigned values, so a set top bit is not shifted into the sign of
    // an int.
    return static_cast<int32_t>(static_cast<uint32_t>(U16(at)) |
                                (static_cast<uint32_t>(U16(at + 2)) << 16));
  }
  // `units` UTF-16 units from `at`, cut at the buffer's end and at a NUL.
  std::u16string Text(std::size_t at, std::size_t units) const {
    std::u16string text;
    // Must come before the subtraction below, which is unsigned and would wrap to a huge length
    // for an offset past the end.
    if (at >= bytes_.size()) return text;
    units = std::min(units, (bytes_.size() - at) / 2);
    for (std::size_t i = 0; i < units; ++i) {
      const char16_t unit = U16(at + 2 * i);
      if (unit == 0) break;
      text.push_back(unit);
    }
    return text;
  }

 private:
  std::span<const uint8_t> bytes_;
};

// A length byte of the word buffer: signed, negative counts as 0.
std::size_t LengthByte(const ByteView& view, std::size_t at) {
  // A byte of 200 reads as -56 and so gives 0.
  return static_cast<std::size_t>(std::max<int>(0, static_cast<int8_t>(view.U8(at))));
}

std::size_t ClampCount(int32_t count, std::size_t limit) {
  return count <= 0 ? 0 : std::min(static_cast<std::size_t>(count), limit);
}

constexpr std::size_t kRecordHeader = 35;
constexpr std::size_t kTextRoom = 80;

// Byte offsets within a lookup result. The areas adjoin: eight sub-entries of 5360 bytes from 1540
// end at 44420, where the entry's kind stands, so changing one size means checking its neighbours.
constexpr std::size_t kLookupEntriesAt = 80;
constexpr std::size_t kMaxLookupEntries = 20;
constexpr std::size_t kEntrySize = 44496;
constexpr std::size_t kHeadwordAt = 512;
constexpr std::size_t kReadingAt = 1024;
constexpr std::size_t kEntryTextUnits = 256;
constexpr std::size_t kSubEntryCountAt = 1536;
constexpr std::size_t kSubEntriesAt = 1540;
constexpr std::size_t kMaxSubEntries = 8;
constexpr std::size_t kSubEntrySize = 5360;
constexpr std::size_t kEntryKindAt = 44420;
constexpr std::size_t kEntrySubIdAt = 44424;
constexpr std::size_t kTranslationCountAt = 4;
constexpr std::size_t kMaxTranslations = 8;
constexpr std::size_t kTranslationLengthsAt = 776;
constexpr std::size_t kTranslationTextsAt = 808;
constexpr std::size_t kTranslationTextUnits = 4492 / 2;
constexpr std::size_t kFirstPriorityAt = 5300;

// The translations lie back to back in one text area, found only by adding up the lengths before
// them. With lengths 5 and 3, the second text starts 10 bytes into the area.
LookupSubEntry ReadSubEntry(const ByteView& view, std::size_t at) {
  LookupSubEntry sub;
  sub.pos_code = view.I32(at);
  sub.first_priority = view.U8(at + kFirstPriorityAt);
  const std::size_t count = ClampCount(view.I32(at + kTranslationCountAt), kMaxTranslations);
  std::size_t used = 0;  // units of the text area already taken
  for (std::size_t t = 0; t < count; ++t) {
    // Never underflows, because each length is clamped to the room left before it is added to
    // `used`.
    const std::size_t room = kTranslationTextUnits - used;
    const std::size_t length = ClampCount(view.I32(at + kTranslationLengthsAt + 4 * t), room);
    std::u16string text;
    const std::size_t text_at = at + kTranslationTextsAt + 2 * used;
    for (std::size_t i = 0; i < length && text_at + 2 * i + 1 < view.size(); ++i) {
      text.push_back(view.U16(text_at + 2 * i));
    }
    // An empty text is stored too, so a translation's index still matches its place in the buffer.
    sub.translations.push_back(std::move(text));
    used += length;
  }
  return sub;
}

}  // namespace

// Appends from index `count` and advances it, so the caller sets the starting value and reads the
// number of records there; the return value is 0 on every path.
int UnpackEngineWordRecords(std::span<const uint8_t> buffer, int& count, int maximum,
                            std::span<EngineWordRecord> records) {
  const ByteView view(buffer);
  maximum = std::min<int>(maximum, static_cast<int>(records.size()));
  if (count < 0 || count >= maximum) return 0;
  // The leading 16-bit size leaves out the first 4 bytes: a size of 51 puts the end at 55, or at
  // the buffer's end if that is nearer.
  const std::size_t end = std::min<std::size_t>(view.U16(0) + 4u, buffer.size());
  std::size_t position = 4;
  // A header cut off by the end is dropped, not decoded in part.
  while (position < end && position + kRecordHeader <= end) {
    const std::array<std::size_t, 4> lengths{
        LengthByte(view, position), LengthByte(view, position + 10),
        LengthByte(view, position + 11), LengthByte(view, position + 12)};
    EngineWordRecord& record = records[static_cast<std::size_t>(count)];
    // Clears what an earlier use of this element left behind, as the caller may reuse the records.
    record = EngineWordRecord{};
    record.source_start = view.U16(position + 1);
    record.source_end = view.U16(position + 3);
    record.value_a = view.U16(position + 6);
    record.value_b = view.U16(position + 8);
    record.target_start = view.U16(position + 13);
    record.target_end = view.U16(position + 15);
    record.value_c = view.U16(position + 18);
    record.value_d = view.U16(position + 20);
    record.dictionary_kind = view.U8(position + 24);
    record.dictionary_sub_id = view.U8(position + 25);
    record.pos_code = view.U8(position + 26);
    // The texts may reach no further than the record area.
    const ByteView area(buffer.first(end));
    std::size_t text_at = position + kRecordHeader;
    std::u16string* texts[] = {&record.source_text, &record.headword, &record.reading,
                               &record.fourth_text};
    for (std::size_t i = 0; i < 4; ++i) {
      *texts[i] = area.Text(text_at, std::min(lengths[i], kTextRoom + (i == 3 ? 1 : 0)));
      // Steps by the full stated length even when the stored text was cut to 80 units (81 for the
      // fourth) or at a NUL; otherwise the next record would be read from the wrong place. Lengths
      // 3, 3, 2 and 0 make a record of 35 + 16 = 51 bytes.
      text_at += 2 * lengths[i];
    }
    record.valid = true;
    if (++count >= maximum) break;
    position = text_at;
  }
  return 0;
}

std::vector<LookupEntry> ReadLookupResult(std::span<const uint8_t> buffer) {
  const ByteView view(buffer);
  std::vector<LookupEntry> entries;
  const std::size_t count = ClampCount(view.I32(0), kMaxLookupEntries);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kLookupEntriesAt + kEntrySize * i;
    // Only whole entries are read, so one entry needs at least 80 + 44496 = 44576 bytes; entries
    // already read are kept.
    if (at + kEntrySize > buffer.size()) break;
    LookupEntry entry;
    entry.headword = view.Text(at + kHeadwordAt, kEntryTextUnits);
    entry.reading = view.Text(at + kReadingAt, kEntryTextUnits);
    entry.dictionary_kind = view.I32(at + kEntryKindAt);
    entry.dictionary_sub_id = view.I32(at + kEntrySubIdAt);
    const std::size_t subs = ClampCount(view.I32(at + kSubEntryCountAt), kMaxSubEntries);
    for (std::size_t k = 0; k < subs; ++k) {
      entry.sub_entries.push_back(ReadSubEntry(view, at + kSubEntriesAt + kSubEntrySize * k));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

namespace {

constexpr int32_t kNominalAdjective = 25;
constexpr std::pair<int32_t, std::u16string_view> kPosNames[] = {
    {1, u"Noun"}, {2, u"Adjective"}, {3, u"Verb"}, {4, u"Adverb"}, {25, u"Nominal Adjective"}};

}  // namespace

// Code 25 has a name only when `japanese_words` is set; otherwise it gives "Unknown", like a code
// missing from the table.
std::u16string PosCodeToName(int32_t code, bool japanese_words) {
  for (const auto& [known, name] : kPosNames) {
    if (known == code && (japanese_words || code != kNominalAdjective)) {
      return std::u16string(name);
    }
  }
  return u"Unknown";
}

// Needs an exact match, case included. "Unknown" gives 0, so a code that had no name does not
// survive the round trip.
int32_t PosNameToCode(std::u16string_view name) {
  for (const auto& [code, known] : kPosNames) {
    if (known == name) return code;
  }
  return 0;
}

}  // namespace pellam::engine
