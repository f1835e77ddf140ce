/*
 * Maps (kind, headword, reading, pos) to one translation and, when a folder was given, mirrors the
 * map in a tab-separated file. The constructor loads the whole file, Find answers from memory
 * alone, and Set writes the whole file anew before it replaces the map. The field order that Save
 * writes must therefore stay the one the constructor reads. A malformed line stops the load with
 * an exception instead of being skipped.
 */
#include "standins/engine/learned_choices.h"

#include <cerrno>
#include <charconv>
#include <system_error>
#include <vector>

#include "platform/fs/atomic_file.h"
#include "platform/text/utf.h"
#include "standins/common/sdk_result.h"

namespace pellam::standins {
namespace {

constexpr char kFileName[] = "priorities.txt";

[[noreturn]] void Damaged() {
  throw SdkError(kFileError, "damaged choices file");
}

std::u16string Decode(std::string_view utf8) {
  auto text = Utf8ToUtf16(utf8, BadUnits::kRefuse);
  if (!text) Damaged();
  return std::move(*text);
}

int32_t DecodeNumber(std::string_view digits) {
  int32_t value = 0;
  // Empty input and overflow come back in error; the end test refuses leftovers, so "12x" does not
  // pass as 12.
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) Damaged();
  return value;
}

}  // namespace

LearnedChoices::LearnedChoices(std::filesystem::path folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    throw SdkError(kFileError, "no learning folder " + folder.string());
  }
  // Set before the read, so that an object whose file does not exist yet still saves its first
  // choice.
  file_ = folder / kFileName;
  std::vector<BYTE> bytes;
  try {
    bytes = ReadWholeFile(*file_);
  } catch (const std::system_error& error) {
    if (error.code().value() == ENOENT) return;  // nothing learned yet
    // Starting empty would overwrite the unreadable file at the next choice.
    throw SdkError(kFileError, error.what());
  }
  std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without "\n" still counts: end is npos, the line is all of rest, and nothing
    // remains.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty()) continue;
    std::vector<std::string_view> fields;
    for (size_t tab; (tab = line.find('\t')) != std::string_view::npos;) {
      fields.push_back(line.substr(0, tab));
      line.remove_prefix(tab + 1);
    }
    fields.push_back(line);
    if (fields.size() != 5) Damaged();
    // When a key is repeated, the last line wins.
    choices_[Key(DecodeNumber(fields[0]), Decode(fields[1]), Decode(fields[2]),
                 DecodeNumber(fields[3]))] = Decode(fields[4]);
  }
}

const std::u16string* LearnedChoices::Find(int32_t kind, std::u16string_view headword,
                                           std::u16string_view reading, int32_t pos) const {
  auto it = choices_.find(Key(kind, headword, reading, pos));
  return it == choices_.end() ? nullptr : &it->second;
}

// Replaces the whole map, so a pointer obtained from Find must not be used after this call.
void LearnedChoices::Set(int32_t kind, std::u16string_view headword, std::u16string_view reading,
                         int32_t pos, std::optional<std::u16string_view> chosen) {
  for (std::u16string_view text : {headword, reading, chosen.value_or(u"")}) {
    if (text.find_first_of(u"\t\r\n") != std::u16string_view::npos) {
      throw SdkError(kBadArgument, "text holds a separator");
    }
  }
  // The change is made on a copy: if Save throws, choices_ still holds the state before the call.
  auto changed = choices_;
  if (chosen) {
    changed[Key(kind, headword, reading, pos)] = std::u16string(*chosen);
  } else {
    changed.erase(Key(kind, headword, reading, pos));
  }
  if (file_) Save(changed);
  choices_ = std::move(changed);
}

void LearnedChoices::Save(const std::map<Key, std::u16string>& choices) const {
  std::string out;
  for (const auto& [key, translation] : choices) {
    const auto& [kind, headword, reading, pos] = key;
    out += std::to_string(kind) + '\t' + ToUtf8(headword) + '\t' + ToUtf8(reading) + '\t' +
           std::to_string(pos) + '\t' + ToUtf8(translation) + '\n';
  }
  WriteFileAtomically(*file_, out);
}

}  // namespace pellam::standins
