// One dictionary of the stand-in translation library: its entries in memory,
// the text file they are kept in, and the searches the library needs
// (headword match for segmentation, key lookups, walking in order).
//
// File format (UTF-8, one sense per line, fields separated by TAB):
//   headword  reading  part of speech  translations  [Traditional translations]
// Translations are separated by ";". The part of speech is a name ("Noun",
// "Verb", "Adjective", "Adverb", "Nominal Adjective") or a decimal code. Lines
// with the same headword and reading are the senses of one entry, in file
// order. Empty lines and lines starting with "#" are ignored, except that
// the comment lines a file starts with (a user-data file's header line) are
// kept and written back in their place.
//
// Not thread-safe: the library serialises all access. Entries are ordered by
// (headword, reading) in UTF-16 code-unit order; that order is the walk order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellam::standins {

struct LexiconSense {
  int32_t pos = 0;
  std::vector<std::u16string> translations;  // Simplified script
  std::vector<std::u16string> traditional;   // optional, kept as written
};

struct LexiconEntry {
  std::u16string headword;
  std::u16string reading;
  std::vector<LexiconSense> senses;
};

class Lexicon {
 public:
  // Limits that keep every entry within the library's result buffers.
  static constexpr size_t kMaxWordUnits = 80;
  static constexpr size_t kMaxTranslationUnits = 255;
  static constexpr size_t kMaxSenses = 8;
  static constexpr size_t kMaxTranslations = 8;
  static constexpr int32_t kMaxPos = 127;

  Lexicon() = default;
  Lexicon(Lexicon&&) = default;
  Lexicon& operator=(Lexicon&&) = default;
  Lexicon(const Lexicon&) = delete;
  Lexicon& operator=(const Lexicon&) = delete;

  // Throws SdkError(kFileError) naming the first bad line.
  static Lexicon Parse(std::string_view utf8);
  std::string Serialize() const;

  // Throws SdkError(kBadArgument) when the entry breaks a limit, holds a TAB,
  // line end or ";" in a text, has neither headword nor reading, or has a
  // part-of-speech code outside 0..kMaxPos.
  static void Validate(const LexiconEntry& entry);

  size_t size() const { return entries_.size(); }
  size_t max_headword_units() const { return max_headword_units_; }

  const LexiconEntry* Find(std::u16string_view headword, std::u16string_view reading) const;
  // The first entry (by reading) with exactly this non-empty headword.
  const LexiconEntry* FindHeadword(std::u16string_view headword) const;
  // The same when one is there, else the first entry (by headword, then
  // reading) whose headword equals it ignoring ASCII case.
  const LexiconEntry* FindHeadwordIgnoringCase(std::u16string_view headword) const;
  // Entries whose headword and reading equal (exact) or start with the
  // non-empty keys; at most `limit`, in order. Both keys empty match nothing.
  // Readings compare with katakana as hiragana, since callers pass a word
  // written in katakana as its reading.
  std::vector<const LexiconEntry*> Search(std::u16string_view headword_key,
                                          std::u16string_view reading_key, bool exact,
                                          size_t limit) const;
  // The entry after / before the position (headword, reading) in walk order;
  // the position need not be an entry. Null at the ends.
  const LexiconEntry* Next(std::u16string_view headword, std::u16string_view reading) const;
  const LexiconEntry* Previous(std::u16string_view headword, std::u16string_view reading) const;

  // Adds the entry, replacing one with the same headword and reading.
  void Put(LexiconEntry entry);
  // True when an entry was removed.
  bool Remove(std::u16string_view headword, std::u16string_view reading);

 private:
  using Key = std::pair<std::u16string, std::u16string>;
  void IndexHeadword(std::u16string_view headword);

  std::map<Key, LexiconEntry> entries_;
  // Headword -> first entry with it; views point into entries_' keys.
  std::unordered_map<std::u16string_view, const LexiconEntry*> by_headword_;
  // ASCII-lowered headword -> the headwords that lower to it, in key order.
  std::unordered_map<std::u16string, std::set<std::u16string_view>> by_folded_headword_;
  std::string preamble_;  // the leading comment lines, each with its "\n"
  size_t max_headword_units_ = 0;
};

inline constexpr int32_t kNounPos = 1;
inline constexpr int32_t kAdjectivePos = 2;
inline constexpr int32_t kVerbPos = 3;
inline constexpr int32_t kAdverbPos = 4;
inline constexpr int32_t kNominalAdjectivePos = 25;

// The part-of-speech names of the library's codes: 1 "Noun", 2 "Adjective",
// 3 "Verb", 4 "Adverb", 25 "Nominal Adjective".
std::u16string_view PosCodeName(int32_t code);  // empty for other codes
int32_t PosNameCode(std::u16string_view name);  // 0 for other names

}  // namespace pellam::standins
