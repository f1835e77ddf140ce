/*
 * Reads a table of lines "syllable TAB characters" into a map from character to syllable, then
 * uses it to romanise text. A missing file or a malformed line makes Load throw, so no partly
 * filled table is returned.
 */
#include "standins/engine/pinyin_table.h"

#include <fstream>

#include "platform/text/utf.h"
#include "standins/common/sdk_result.h"

namespace pellam::standins {

PinyinTable PinyinTable::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SdkError(kFileError, "no pinyin table");
  PinyinTable table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    const std::string_view syllable = std::string_view(line).substr(0, tab);
    // Must come before tab + 1 is used below: npos + 1 wraps to 0 and would take the whole line as
    // characters.
    if (tab == std::string::npos || syllable.empty()) {
      throw SdkError(kFileError, "bad pinyin line");
    }
    for (const char c : syllable) {
      if (static_cast<unsigned char>(c) >= 0x80) throw SdkError(kFileError, "bad pinyin syllable");
    }
    // Widening char by char is correct only because the syllable was just checked to be ASCII.
    const std::u16string reading(syllable.begin(), syllable.end());
    for (const char16_t c : ToUtf16(std::string_view(line).substr(tab + 1))) {
      // emplace does not overwrite, so a character listed under several syllables keeps the first
      // in file order.
      table.readings_.emplace(c, reading);
    }
  }
  return table;
}

std::u16string PinyinTable::Romanise(std::u16string_view run) const {
  std::u16string out;
  bool after_syllable = false;
  for (const char16_t c : run) {
    const auto found = readings_.find(c);
    if (found == readings_.end()) {
      out += c;
      after_syllable = false;
      continue;
    }
    // A space goes only between two adjacent syllables: with zhong and guo in the table, "中国"
    // gives "zhong guo" but "中a国" gives "zhongaguo".
    if (after_syllable) out += u' ';
    out += found->second;
    after_syllable = true;
  }
  return out;
}

}  // namespace pellam::standins
