#include "standins/old_versions/old_data_conversion.h"

#include <set>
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
constexpr std::string_view kExampleHeader = "PELLAM EXAMPLE SENTENCES 1\n";

// Why a text cannot stand in a line of the target; null when it can.
const char16_t* TextFault(std::u16string_view text, size_t max_units, bool may_be_empty) {
  if (text.empty()) return may_be_empty ? nullptr : u"an empty text";
  if (text.size() > max_units) return u"a text too long";
  for (char16_t unit : text) {
    if (unit < 0x20 || unit == 0x7F || unit == u';') return u"a separator or control character";
  }
  return nullptr;
}

const char16_t* EntryFault(const OldDataFile& file, const OldDataEntry& entry) {
  if (!OldDataFile::IsDictionary(file.kind)) {
    if (auto fault = TextFault(entry.headword, kMaxTranslationUnits, false)) return fault;
    return TextFault(entry.translation, kMaxTranslationUnits, false);
  }
  if (entry.headword.empty() && entry.reading.empty()) return u"neither headword nor reading";
  if (entry.pos > kMaxPos) return u"an unknown part of speech";
  if (auto fault = TextFault(entry.headword, kMaxWordUnits, true)) return fault;
  if (auto fault = TextFault(entry.reading, kMaxWordUnits, true)) return fault;
  return TextFault(entry.translation, kMaxTranslationUnits, false);
}

std::string_view ExamplePair(OldDataKind kind) {
  return kind == OldDataKind::kExampleSentences ? "[Japanese to English]\n"
                                                : "[English to Japanese]\n";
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
  if (dictionary) {
    out.text = kUserDataHeader;
  } else {
    out.text = kExampleHeader;
    out.text += ExamplePair(file.kind);
  }
  std::set<std::pair<std::u16string, std::u16string>> seen;
  for (const OldDataEntry& entry : file.entries) {
    ++out.counts.processed;
    if (const char16_t* fault = EntryFault(file, entry)) {
      ++out.counts.errors;
      report(u"Refused entry " + std::u16string(u"\"") + Describe(entry) + u"\": " + fault);
    } else if (!seen.emplace(entry.headword, entry.reading).second) {
      ++out.counts.duplicates;
      report(u"Duplicate entry \"" + Describe(entry) + u"\" skipped");
    } else {
      ++out.counts.registered;
      out.text += ToUtf8(entry.headword);
      out.text += '\t';
      if (dictionary) {
        out.text += ToUtf8(entry.reading);
        out.text += '\t';
        out.text += std::to_string(entry.pos);
        out.text += '\t';
      }
      out.text += ToUtf8(entry.translation);
      out.text += '\n';
    }
    if (progress) progress(out.counts.processed);
  }
  return out;
}

OldDataFile ReadOldDataFile(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) throw HresultException(STG_E_FILENOTFOUND);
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
