// OldDataFile: the user data of an earlier version in the old file format
// (see README.md): a header with a magic naming the kind, a version and an
// entry count, then the entries, their texts in Shift-JIS. One reader and one
// writer, shared by the converter components, the old-dictionary library,
// the tool that writes old files and the tests.
//
// Stateless functions over bytes; any thread. Parse refuses any file it
// cannot read whole (wrong magic or version, a count the entries do not
// match, a truncated entry, an over-long field, bytes that are no Shift-JIS)
// with an OldDataError; it never trusts a count to size memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/hresult_exception.h"

namespace pellam::standins {

// The four kinds, numbered as the converter components' rows.
enum class OldDataKind : uint8_t {
  kEnglishJapaneseDictionary = 1,
  kJapaneseEnglishDictionary = 2,
  kExampleSentences = 3,
  kExampleBrowserData = 4,
};

// A refused old file: HRESULT_FROM_WIN32(ERROR_INVALID_DATA) with a reason.
class OldDataError : public HresultException {
 public:
  explicit OldDataError(std::string reason);
  const char* what() const noexcept override { return reason_.c_str(); }

 private:
  std::string reason_;
};

// One entry. Dictionaries use all fields; example sentences and browser data
// keep their source sentence in `headword` and leave `reading` empty and
// `pos` 0.
struct OldDataEntry {
  std::u16string headword;
  std::u16string reading;
  std::u16string translation;
  uint8_t pos = 0;
  bool operator==(const OldDataEntry&) const = default;
};

struct OldDataFile {
  static constexpr size_t kHeaderBytes = 16;
  // Version 1: one-byte field lengths, no part of speech (dictionary words
  // are nouns). Version 2: two-byte lengths and a part-of-speech byte.
  static constexpr uint16_t kOldestVersion = 1;
  static constexpr uint16_t kCurrentVersion = 2;
  static constexpr size_t kMaxFieldBytes = 1024;
  static constexpr uint8_t kNounPos = 1;

  OldDataKind kind = OldDataKind::kEnglishJapaneseDictionary;
  uint16_t version = kCurrentVersion;
  std::vector<OldDataEntry> entries;

  // The kind and version a header names; none when `bytes` does not start
  // with a header of this format.
  struct Header {
    OldDataKind kind;
    uint16_t version;
    uint32_t count;
  };
  static std::optional<Header> PeekHeader(std::span<const uint8_t> bytes);

  // Raises OldDataError.
  static OldDataFile Parse(std::span<const uint8_t> bytes);
  // Raises OldDataError for an entry the version cannot hold (a field over
  // the limit or with no Shift-JIS form, a part of speech in version 1).
  std::vector<uint8_t> Serialize() const;

  static bool IsDictionary(OldDataKind kind) {
    return kind == OldDataKind::kEnglishJapaneseDictionary ||
           kind == OldDataKind::kJapaneseEnglishDictionary;
  }
};

}  // namespace pellam::standins
