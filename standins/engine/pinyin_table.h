// PinyinTable: the Mandarin readings the stand-in Chinese translation
// library romanises with, read from "pinyin.txt" in its system dictionary
// folder (made by scripts/generate-pinyin-table from the Unihan readings:
// one line per syllable, the syllable with its tone digit, a tab, and the
// characters read so).
// Read-only once loaded; any thread. A character has one reading (its most
// common); characters of the supplementary planes are not in the table.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pellam::standins {

class PinyinTable {
 public:
  // Throws SdkError kFileError when the file cannot be read or a line is
  // not "syllable<TAB>characters" with an ASCII syllable.
  static PinyinTable Load(const std::filesystem::path& file);

  // The romanisation of `run` as the library writes it: the syllables of
  // the characters in the table separated by single spaces ("zhong guo2"),
  // every other unit copied as it is, with no space next to it.
  std::u16string Romanise(std::u16string_view run) const;

 private:
  std::unordered_map<char16_t, std::u16string> readings_;
};

}  // namespace pellam::standins
