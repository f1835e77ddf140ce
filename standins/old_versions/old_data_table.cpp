/*
 * Builds an OldDataFile from a UTF-8 text table. ParseOldDataTable splits the text into lines and
 * the lines into fields, converts each field to UTF-16 and stops at the first bad line with an
 * OldDataError that names it. It checks field counts, encoding and the range of the part of
 * speech; version and field lengths are left to OldDataFile::Serialize.
 */
#include "standins/old_versions/old_data_table.h"

#include <charconv>
#include <string>
#include <vector>

#include "platform/text/utf.h"

namespace pellam::standins {
namespace {

// Gives one part more than there are separators, keeping empty ones: "a", TAB, TAB, "b" yields
// "a", "" and "b". The parts are views into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::u16string Field(std::string_view text) {
  std::optional<std::u16string> wide = Utf8ToUtf16(text, BadUnits::kRefuse);
  if (!wide) throw OldDataError("bytes that are no UTF-8");
  return std::move(*wide);
}

}  // namespace

std::optional<OldDataKind> OldDataKindNamed(std::string_view name) {
  if (name == "ej") return OldDataKind::kEnglishJapaneseDictionary;
  if (name == "je") return OldDataKind::kJapaneseEnglishDictionary;
  if (name == "tm") return OldDataKind::kExampleSentences;
  if (name == "am") return OldDataKind::kExampleBrowserData;
  return std::nullopt;
}

OldDataFile ParseOldDataTable(OldDataKind kind, uint16_t version, std::string_view utf8) {
  OldDataFile file;
  file.kind = kind;
  file.version = version;
  const bool dictionary = OldDataFile::IsDictionary(kind);
  size_t number = 0;
  for (std::string_view line : Split(utf8, '\n')) {
    // Counted before comments and empty lines are skipped, so the number in an error matches the
    // line in the table.
    ++number;
    // Without this a line ending in CR LF would keep the CR in its translation.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    const std::vector<std::string_view> fields = Split(line, '\t');
    const std::string where = "line " + std::to_string(number) + ": ";
    if (fields.size() != (dictionary ? 4u : 2u)) throw OldDataError(where + "wrong field count");
    OldDataEntry entry;
    try {
      entry.headword = Field(fields[0]);
      if (dictionary) {
        entry.reading = Field(fields[1]);
        const std::string_view pos = fields[2];
        unsigned value = 0;
        const auto [end, error] = std::from_chars(pos.data(), pos.data() + pos.size(), value);
        // The whole field must be a number that fits the byte: "3x", an empty field and 256 are
        // each refused.
        if (error != std::errc() || end != pos.data() + pos.size() || value > 255) {
          throw OldDataError("bad part of speech");
        }
        entry.pos = static_cast<uint8_t>(value);
      }
      entry.translation = Field(fields.back());
    } catch (const OldDataError& error) {
      // Field and the check above know nothing of the line, so their errors are caught and thrown
      // again with its number in front.
      throw OldDataError(where + error.what());
    }
    file.entries.push_back(std::move(entry));
  }
  return file;
}

}  // namespace pellam::standins
