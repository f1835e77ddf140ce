/*
 * Turns a parsed old file into the UTF-8 text of the new format and does the disk work around it.
 * ReadOldDataFile checks the size, loads the bytes and hands them to OldDataFile::Parse.
 * ConvertOldData then judges entry by entry, drops refused or repeated ones with a report line,
 * and appends the others to one UTF-16 buffer that is converted at the end. WriteConvertedData
 * puts that text on disk. They share no state: a caller passes each result on to the next step.
 */
#include "standins/old_versions/old_data_conversion.h"

#include <functional>
#include <unordered_set>
#include <system_error>
#include <utility>

#include "platform/base/hresult.h"
#include "platform/fs/atomic_file.h"
#include "platform/text/utf.h"

namespace pellam::standins {
namespace {

// The limits of the engines' lexicon.
constexpr size_t kMaxWordUnits = 80;
constexpr size_t kMaxTranslationUnits = 255;
constexpr uint8_t kMaxPos = 127;
constexpr std::u16string_view kExampleHeader = u"PELLAM EXAMPLE SENTENCES 1\n";

// An entry's key (headword, reading), viewed in the file's entries.
using EntryKey = std::pair<std::u16string_view, std::u16string_view>;
// The factor 31 makes the order of the two parts count, so ("a", "b") and ("b", "a") normally hash
// apart. A clash costs only time, since the set still compares the full pair.
struct EntryKeyHash {
  size_t operator()(const EntryKey& key) const {
    const std::hash<std::u16string_view> hash;
    return hash(key.first) * 31 + hash(key.second);
  }
};

// Why a text cannot stand in a line of the target; null when it can.
const char16_t* TextFault(std::u16string_view text, size_t max_units, bool may_be_empty) {
  if (text.empty()) return may_be_empty ? nullptr : u"an empty text";
  if (text.size() > max_units) return u"a text too long";
  for (char16_t unit : text) {
    // TAB and newline fall below 0x20; either one inside a text would split a field or a line of
    // the target.
    if (unit < 0x20 || unit == 0x7F || unit == u';') return u"a separator or control character";
  }
  return nullptr;
}

// Returns the first fault found, or null for an entry that can be written. Sentences are checked
// on headword and translation alone: 255 units pass, 256 are refused.
const char16_t* EntryFault(const OldDataFile& file, const OldDataEntry& entry) {
  if (!OldDataFile::IsDictionary(file.kind)) {
    if (auto fault = TextFault(entry.headword, kMaxTranslationUnits, false)) return fault;
    return TextFault(entry.translation, kMaxTranslationUnits, false);
  }
  // Each of the two may be empty by itself, which is why the checks below allow it, but an entry
  // needs at least one of them as its key.
  if (entry.headword.empty() && entry.reading.empty()) return u"neither headword nor reading";
  if (entry.pos > kMaxPos) return u"an unknown part of speech";
  if (auto fault = TextFault(entry.headword, kMaxWordUnits, true)) return fault;
  if (auto fault = TextFault(entry.reading, kMaxWordUnits, true)) return fault;
  return TextFault(entry.translation, kMaxTranslationUnits, false);
}

std::u16string_view ExamplePair(OldDataKind kind) {
  return kind == OldDataKind::kExampleSentences ? u"[Japanese to English]\n"
                                                : u"[English to Japanese]\n";
}

std::u16string Describe(const OldDataEntry& entry) {
  return entry.reading.empty() ? entry.headword : entry.headword + u" (" + entry.reading + u")";
}

}  // namespace

ConvertedData ConvertOldData(const OldDataFile& file,
                             const std::function<void(std::u16string_view)>& report,
                             const std::function<void(int32_t)>& progress) {
  const bool dictionary = OldDataFile::IsDictionary(file.kind);
  ConvertedData out;
  // The text is put together in UTF-16 and converted once.
  std::u16string text;
  if (dictionary) {
    text = ToUtf16(kUserDataHeader);
  } else {
    text = kExampleHeader;
    text += ExamplePair(file.kind);
  }
  // Sizes the buffer so that appending does not reallocate. The 8 spare units cover the largest
  // overhead of a dictionary line: three TABs, three digits and a newline make 7.
  size_t units = text.size();
  for (const OldDataEntry& entry : file.entries) {
    units += entry.headword.size() + entry.reading.size() + entry.translation.size() + 8;
  }
  text.reserve(units);
  // The keys are views into file.entries, so the entries must stay unmoved while this set lives.
  std::unordered_set<EntryKey, EntryKeyHash> seen;
  seen.reserve(file.entries.size());
  for (const OldDataEntry& entry : file.entries) {
    ++out.counts.processed;
    // The fault check comes first, so a refused entry never claims its key and a later good entry
    // with the same key is still registered.
    if (const char16_t* fault = EntryFault(file, entry)) {
      ++out.counts.errors;
      report(u"Refused entry " + std::u16string(u"\"") + Describe(entry) + u"\": " + fault);
    } else if (!seen.emplace(entry.headword, entry.reading).second) {
      ++out.counts.duplicates;
      report(u"Duplicate entry \"" + Describe(entry) + u"\" skipped");
    } else {
      ++out.counts.registered;
      text += entry.headword;
      text += u'\t';
      if (dictionary) {
        text += entry.reading;
        text += u'\t';
        // Writes the code in decimal without leading zeros: 127 gives 1, 2, 7, and 105 keeps its
        // middle 0 because the second test looks at the whole value. EntryFault has already capped
        // it at 127.
        if (entry.pos >= 100) text += static_cast<char16_t>(u'0' + entry.pos / 100);
        if (entry.pos >= 10) text += static_cast<char16_t>(u'0' + entry.pos / 10 % 10);
        text += static_cast<char16_t>(u'0' + entry.pos % 10);
        text += u'\t';
      }
      text += entry.translation;
      text += u'\n';
    }
    // Refused and repeated entries count as progress too. The callback may be empty, unlike
    // report, which is called without a test.
    if (progress) progress(out.counts.processed);
  }
  out.text = ToUtf8(text);
  return out;
}

OldDataFile ReadOldDataFile(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // Any failure to get the size ends here, so this code does not prove that the file is missing.
  if (error) throw HresultException(STG_E_FILENOTFOUND);
  // Checked before loading, so an over-large file takes no memory; exactly 64 MiB still passes.
  if (size > kMaxOldFileBytes) throw OldDataError("file too large");
  std::vector<BYTE> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const std::system_error&) {
    throw HresultException(STG_E_ACCESSDENIED);
  }
  return OldDataFile::Parse(bytes);
}

void WriteConvertedData(const std::filesystem::path& target, std::string_view text) {
  try {
    WriteFileAtomically(target, text);
  } catch (const std::system_error& error) {
    throw HresultException(error.code().value() == ENOENT ? STG_E_PATHNOTFOUND : STG_E_WRITEFAULT);
  }
}

}  // namespace pellam::standins
