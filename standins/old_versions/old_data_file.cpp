/*
 * Reads and writes the old binary format: a 16-byte header followed by entries whose texts are
 * length-prefixed Shift-JIS. Parse lets PeekHeader judge the header, then moves a Cursor over the
 * rest, which checks the bytes left before each read and throws when they run out. Serialize makes
 * the same layout through PutNumber and PutText, so a change to one side needs the matching change
 * on the other. The version decides the width of the length prefix and whether a dictionary entry
 * has a part-of-speech byte. The code page and its ASCII check are looked up once and shared by
 * all calls.
 */
#include "standins/old_versions/old_data_file.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/base/hresult.h"
#include "platform/base/win_error.h"
#include "platform/text/code_page.h"
#include "platform/text/code_page_table.h"

namespace pellam::standins {
namespace {

constexpr std::string_view kMagicStem = "PLMOLD";
struct KindTag {
  OldDataKind kind;
  std::string_view tag;
};
// The tag is the last two bytes of the 8-byte magic, so a dictionary from English starts with
// PLMOLDEJ. PeekHeader searches this table by tag and Serialize by kind.
constexpr std::array<KindTag, 4> kKindTags{{
    {OldDataKind::kEnglishJapaneseDictionary, "EJ"},
    {OldDataKind::kJapaneseEnglishDictionary, "JE"},
    {OldDataKind::kExampleSentences, "TM"},
    {OldDataKind::kExampleBrowserData, "AM"},
}};

const CodePage& ShiftJis() {
  static const CodePage* page = CodePage::Find(932);
  if (page == nullptr) throw OldDataError("no Shift-JIS converter");
  return *page;
}

// Whether the code page maps every byte below 0x80 to the same unit.
bool AsciiIsIdentity() {
  // Worked out on the first call and then kept. If ShiftJis throws here, the static stays unset
  // and the next call tries again.
  static const bool identity = [] {
    const CodePageTable* table = ShiftJis().Table();
    if (table == nullptr) return false;
    for (unsigned b = 0; b < 0x80; ++b) {
      if (table->lead_row[b] != 0 || table->single[b] != b) return false;
    }
    return true;
  }();
  return identity;
}

// Counts encoded bytes, not characters. In version 1 the one-byte prefix cannot exceed 255 anyway,
// so on reading the limit matters for version 2, whose prefix could name up to 65535.
size_t MaxFieldBytes(uint16_t version) {
  return version == 1 ? 255 : OldDataFile::kMaxFieldBytes;
}

// Reads the entries front to back; every read checks what is left.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // at_ moves only after a check against this value, so it never passes the end and the
  // subtraction cannot wrap.
  size_t left() const { return bytes_.size() - at_; }
  uint32_t Number(size_t width, const char* what) {
    if (left() < width) throw OldDataError(std::string("truncated ") + what);
    uint32_t value = 0;
    // Low byte first: the bytes 0x10 0x02 read with width 2 give 0x0210, which is 528.
    for (size_t i = 0; i < width; ++i) value |= uint32_t{bytes_[at_ + i]} << (8 * i);
    at_ += width;
    return value;
  }
  std::u16string Text(uint16_t version) {
    const size_t length = Number(version == 1 ? 1 : 2, "field length");
    if (length > MaxFieldBytes(version)) throw OldDataError("over-long field");
    if (left() < length) throw OldDataError("truncated field");
    const std::string_view raw(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    // ASCII fields (most of an English dictionary) are widened directly.
    if (AsciiIsIdentity() &&
        std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; })) {
      // Each char is below 0x80 here, so widening cannot sign-extend it into a wrong unit.
      return std::u16string(raw.begin(), raw.end());
    }
    std::optional<std::u16string> text = ShiftJis().Decode(raw, BadUnits::kRefuse);
    if (!text) throw OldDataError("bytes that are no Shift-JIS");
    return std::move(*text);
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// The mirror of Cursor::Number: writes the low byte first, so 528 with width 2 becomes 0x10 0x02.
void PutNumber(std::vector<uint8_t>& out, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The limit applies after encoding. Kana take two bytes each, so 128 of them make 256 bytes and
// are too long for version 1, though 127 fit.
void PutText(std::vector<uint8_t>& out, std::u16string_view text, uint16_t version) {
  CodePage::EncodeOptions options;
  options.best_fit = false;
  options.policy = BadUnits::kRefuse;
  std::optional<CodePage::Encoded> encoded = ShiftJis().Encode(text, options);
  if (!encoded) throw OldDataError("a text with no Shift-JIS form");
  if (encoded->bytes.size() > MaxFieldBytes(version)) throw OldDataError("over-long field");
  PutNumber(out, static_cast<uint32_t>(encoded->bytes.size()), version == 1 ? 1 : 2);
  out.insert(out.end(), encoded->bytes.begin(), encoded->bytes.end());
}

}  // namespace

// Each refusal carries the same HRESULT, so only the reason text tells one from another.
OldDataError::OldDataError(std::string reason)
    : HresultException(HRESULT_FROM_WIN32(ERROR_INVALID_DATA)), reason_(std::move(reason)) {}

// The layout is 8 bytes of magic, 2 of version, 2 reserved and 4 of count. The size check comes
// first, so the cursor reads below cannot throw, and a bad header gives an empty result instead of
// an error.
std::optional<OldDataFile::Header> OldDataFile::PeekHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  const std::string_view magic(reinterpret_cast<const char*>(bytes.data()), 8);
  if (!magic.starts_with(kMagicStem)) return std::nullopt;
  auto tag = std::find_if(kKindTags.begin(), kKindTags.end(),
                          [&](const KindTag& k) { return magic.substr(6) == k.tag; });
  if (tag == kKindTags.end()) return std::nullopt;
  Cursor cursor(bytes.subspan(8));
  const auto version = static_cast<uint16_t>(cursor.Number(2, "header"));
  const uint32_t reserved = cursor.Number(2, "header");
  const uint32_t count = cursor.Number(4, "header");
  if (version < kOldestVersion || version > kCurrentVersion || reserved != 0) return std::nullopt;
  return Header{tag->kind, version, count};
}

OldDataFile OldDataFile::Parse(std::span<const uint8_t> bytes) {
  const std::optional<Header> header = PeekHeader(bytes);
  if (!header) throw OldDataError("not a file of the old format");
  OldDataFile file;
  file.kind = header->kind;
  file.version = header->version;
  Cursor cursor(bytes.subspan(kHeaderBytes));
  const bool dictionary = IsDictionary(file.kind);
  // The count only bounds the loop: each entry takes at least two bytes, so a
  // lying count ends at the end of the bytes, and memory is sized by them.
  file.entries.reserve(std::min<size_t>(header->count, cursor.left() / 2));
  for (uint32_t i = 0; i < header->count; ++i) {
    OldDataEntry entry;
    // Version 1 dictionaries have no such byte, so their words get the noun code; sentences keep
    // the default 0.
    if (dictionary && file.version >= 2) {
      entry.pos = static_cast<uint8_t>(cursor.Number(1, "entry"));
    } else if (dictionary) {
      entry.pos = kNounPos;
    }
    entry.headword = cursor.Text(file.version);
    if (dictionary) entry.reading = cursor.Text(file.version);
    entry.translation = cursor.Text(file.version);
    file.entries.push_back(std::move(entry));
  }
  // Bytes left over mean the count is too low. Without this check the entries behind it would be
  // lost silently.
  if (cursor.left() != 0) throw OldDataError("more entries than the header counts");
  return file;
}

std::vector<uint8_t> OldDataFile::Serialize() const {
  if (version < kOldestVersion || version > kCurrentVersion) {
    throw OldDataError("no such version");
  }
  std::vector<uint8_t> out(kMagicStem.begin(), kMagicStem.end());
  const auto tag = std::find_if(kKindTags.begin(), kKindTags.end(),
                                [&](const KindTag& k) { return k.kind == kind; });
  if (tag == kKindTags.end()) throw OldDataError("no such kind");
  out.insert(out.end(), tag->tag.begin(), tag->tag.end());
  PutNumber(out, version, 2);
  PutNumber(out, 0, 2);
  PutNumber(out, static_cast<uint32_t>(entries.size()), 4);
  const bool dictionary = IsDictionary(kind);
  for (const OldDataEntry& entry : entries) {
    // Only a version 2 dictionary has room for the code. In the other forms it must equal what
    // Parse would fill in, 1 for a version 1 dictionary and 0 for sentences of either version, or
    // a round trip would change the entry.
    if (dictionary && version >= 2) {
      out.push_back(entry.pos);
    } else if (entry.pos != (dictionary ? kNounPos : 0)) {
      throw OldDataError("version 1 keeps no part of speech");
    }
    PutText(out, entry.headword, version);
    if (dictionary) PutText(out, entry.reading, version);
    PutText(out, entry.translation, version);
  }
  return out;
}

}  // namespace pellam::standins
