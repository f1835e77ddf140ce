/*
 * Holds dictionary entries in a map ordered by (headword, reading), with two hash indexes over the
 * headwords for exact and case-blind lookup. Parse builds a Lexicon line by line through Validate
 * and Put, and Serialize writes it back in map order, one line per sense. Put and Remove are where
 * entries_ changes, and both bring the indexes up to date through IndexHeadword. The indexes hold
 * views and pointers into the map's nodes, which stay put while other entries come and go. Put
 * itself checks nothing, so a caller with unchecked data has to run Validate first.
 */
#include "standins/engine/lexicon.h"

#include <algorithm>
#include <charconv>

#include "platform/text/char_class.h"
#include "platform/text/utf.h"
#include "standins/common/sdk_result.h"

namespace pellam::standins {
namespace {

struct PosName {
  int32_t code;
  std::u16string_view name;
};
constexpr PosName kPosNames[] = {
    {1, u"Noun"}, {2, u"Adjective"}, {3, u"Verb"}, {4, u"Adverb"}, {25, u"Nominal Adjective"}};

// Keeps empty parts: "a;;b" gives "a", "" and "b", and an empty text gives one empty part. Parse
// relies on this to count fields. The parts are views into the text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::u16string DecodeField(std::string_view utf8) {
  auto text = Utf8ToUtf16(utf8, BadUnits::kRefuse);
  if (!text) throw SdkError(kBadArgument, "not UTF-8");
  return std::move(*text);
}

// Drops empty parts, so "a;;b;" gives just "a" and "b".
std::vector<std::u16string> DecodeList(std::string_view utf8) {
  std::vector<std::u16string> items;
  if (utf8.empty()) return items;
  for (std::string_view part : Split(utf8, ';')) {
    if (!part.empty()) items.push_back(DecodeField(part));
  }
  return items;
}

// Tries the names first, then a decimal code. PosNameCode's 0 means "no such name", so a field "0"
// also goes through from_chars. The range is not checked here: "200" passes and is refused later
// by Validate.
int32_t DecodePos(std::string_view field) {
  int32_t code = PosNameCode(DecodeField(field));
  if (code != 0) return code;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), code);
  if (error != std::errc() || end != field.data() + field.size()) {
    throw SdkError(kBadArgument, "bad part of speech");
  }
  return code;
}

void AppendList(std::string& out, const std::vector<std::u16string>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ';';
    out += ToUtf8(items[i]);
  }
}

// Lengths are in UTF-16 units. The refused characters are those that Parse splits on or strips, so
// a text holding one would not come back from the file as it was.
void CheckText(std::u16string_view text, size_t max_units) {
  if (text.size() > max_units) throw SdkError(kBadArgument, "text too long");
  if (text.find_first_of(u"\t\r\n;") != std::u16string_view::npos) {
    throw SdkError(kBadArgument, "text holds a separator");
  }
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix, bool exact) {
  return exact ? text == prefix : text.starts_with(prefix);
}

// Katakana U+30A1..U+30F6 as the hiragana 0x60 below it.
char16_t FoldKana(char16_t unit) {
  return unit >= 0x30A1 && unit <= 0x30F6 ? unit - 0x60 : unit;
}

bool ReadingMatches(std::u16string_view reading, std::u16string_view key, bool exact) {
  // The length test also keeps reading[i] in range below. Folding maps one unit to one unit, so
  // lengths can be compared before it.
  if (exact ? reading.size() != key.size() : reading.size() < key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    if (FoldKana(reading[i]) != FoldKana(key[i])) return false;
  }
  return true;
}

}  // namespace

std::u16string_view PosCodeName(int32_t code) {
  for (const auto& pos : kPosNames) {
    if (pos.code == code) return pos.name;
  }
  return {};
}

int32_t PosNameCode(std::u16string_view name) {
  for (const auto& pos : kPosNames) {
    if (pos.name == name) return pos.code;
  }
  return 0;
}

Lexicon Lexicon::Parse(std::string_view utf8) {
  Lexicon lexicon;
  size_t line_number = 0;
  bool leading = true;
  for (std::string_view line : Split(utf8, '\n')) {
    ++line_number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The preamble ends at the first line that does not start with "#", even an empty one; comment
    // lines after that are dropped.
    if (leading && line.starts_with('#')) {
      lexicon.preamble_.append(line).push_back('\n');
      continue;
    }
    leading = false;
    if (line.empty() || line.starts_with('#')) continue;
    try {
      auto fields = Split(line, '\t');
      if (fields.size() < 4 || fields.size() > 5) throw SdkError(kBadArgument, "wrong field count");
      LexiconSense sense{DecodePos(fields[2]), DecodeList(fields[3]), {}};
      if (fields.size() == 5) sense.traditional = DecodeList(fields[4]);
      if (sense.translations.empty()) throw SdkError(kBadArgument, "no translation");
      LexiconEntry entry{DecodeField(fields[0]), DecodeField(fields[1]), {}};
      // Put replaces a whole entry, so the senses read so far are copied in before the new one is
      // added.
      if (const LexiconEntry* existing = lexicon.Find(entry.headword, entry.reading)) {
        entry.senses = existing->senses;
      }
      entry.senses.push_back(std::move(sense));
      // Checks the entry with all its senses so far, so a ninth sense is reported at the line that
      // adds it.
      Validate(entry);
      lexicon.Put(std::move(entry));
    } catch (const SdkError& error) {
      throw SdkError(kFileError,
                     "line " + std::to_string(line_number) + ": " + std::string(error.what()));
    }
  }
  // Moving a std::map keeps its nodes where they are, so the index views remain valid in the
  // returned object.
  return lexicon;
}

std::string Lexicon::Serialize() const {
  std::string out = preamble_.empty() ? "# headword\treading\tpart of speech\ttranslations\t"
                                        "Traditional translations\n"
                                      : preamble_;
  for (const auto& [key, entry] : entries_) {
    for (const auto& sense : entry.senses) {
      out += ToUtf8(entry.headword);
      out += '\t';
      out += ToUtf8(entry.reading);
      out += '\t';
      std::u16string_view name = PosCodeName(sense.pos);
      // A code without a name is written in decimal, which DecodePos reads back: 25 becomes
      // "Nominal Adjective", 7 becomes "7".
      out += name.empty() ? std::to_string(sense.pos) : ToUtf8(name);
      out += '\t';
      AppendList(out, sense.translations);
      // Without Traditional translations the line has four fields, the smaller of the two counts
      // Parse accepts.
      if (!sense.traditional.empty()) {
        out += '\t';
        AppendList(out, sense.traditional);
      }
      out += '\n';
    }
  }
  return out;
}

void Lexicon::Validate(const LexiconEntry& entry) {
  if (entry.headword.empty() && entry.reading.empty()) {
    throw SdkError(kBadArgument, "neither headword nor reading");
  }
  CheckText(entry.headword, kMaxWordUnits);
  CheckText(entry.reading, kMaxWordUnits);
  if (entry.senses.empty() || entry.senses.size() > kMaxSenses) {
    throw SdkError(kBadArgument, "wrong number of senses");
  }
  for (const auto& sense : entry.senses) {
    // Word records carry the code in one signed byte.
    if (sense.pos < 0 || sense.pos > kMaxPos) throw SdkError(kBadArgument, "bad part of speech");
    if (sense.translations.empty() || sense.translations.size() > kMaxTranslations ||
        sense.traditional.size() > kMaxTranslations) {
      throw SdkError(kBadArgument, "wrong number of translations");
    }
    for (const auto& list : {sense.translations, sense.traditional}) {
      for (const auto& text : list) {
        if (text.empty()) throw SdkError(kBadArgument, "empty translation");
        CheckText(text, kMaxTranslationUnits);
      }
    }
  }
}

const LexiconEntry* Lexicon::Find(std::u16string_view headword, std::u16string_view reading) const {
  auto it = entries_.find(Key(headword, reading));
  return it == entries_.end() ? nullptr : &it->second;
}

const LexiconEntry* Lexicon::FindHeadword(std::u16string_view headword) const {
  auto it = by_headword_.find(headword);
  return it == by_headword_.end() ? nullptr : it->second;
}

const LexiconEntry* Lexicon::FindHeadwordIgnoringCase(std::u16string_view headword) const {
  if (const LexiconEntry* exact = FindHeadword(headword)) return exact;
  auto it = by_folded_headword_.find(AsciiToLower(headword));
  // The set is never empty, as Remove drops emptied ones. Its first headword is the smallest by
  // code unit, so with "Abc" and "aBC" stored, "ABC" finds "Abc".
  return it == by_folded_headword_.end() ? nullptr : FindHeadword(*it->second.begin());
}

std::vector<const LexiconEntry*> Lexicon::Search(std::u16string_view headword_key,
                                                 std::u16string_view reading_key, bool exact,
                                                 size_t limit) const {
  std::vector<const LexiconEntry*> found;
  if (headword_key.empty() && reading_key.empty()) return found;
  // Entries are ordered by headword first, so a headword key bounds the scan.
  auto it = entries_.lower_bound(Key(headword_key, u""));
  // With no headword key the scan starts at the first entry and may pass through the whole map.
  for (; it != entries_.end() && found.size() < limit; ++it) {
    const LexiconEntry& entry = it->second;
    // Headwords sharing a prefix are adjacent, so the first one without it ends the scan. In an
    // exact search, longer headwords are merely passed over by the next test.
    if (!headword_key.empty() && !entry.headword.starts_with(headword_key)) break;
    if (!headword_key.empty() && !StartsWith(entry.headword, headword_key, exact)) continue;
    if (!reading_key.empty() && !ReadingMatches(entry.reading, reading_key, exact)) continue;
    found.push_back(&entry);
  }
  return found;
}

const LexiconEntry* Lexicon::Next(std::u16string_view headword, std::u16string_view reading) const {
  // upper_bound skips an entry at the position itself; from two empty strings the walk starts at
  // the first valid entry.
  auto it = entries_.upper_bound(Key(headword, reading));
  return it == entries_.end() ? nullptr : &it->second;
}

const LexiconEntry* Lexicon::Previous(std::u16string_view headword,
                                      std::u16string_view reading) const {
  auto it = entries_.lower_bound(Key(headword, reading));
  // lower_bound gives the first entry not before the position, so the one preceding it is strictly
  // smaller. In an empty map begin equals end, and the result is null.
  return it == entries_.begin() ? nullptr : &std::prev(it)->second;
}

void Lexicon::Put(LexiconEntry entry) {
  // The key is copied out before entry is moved from. Replacing an entry assigns into the existing
  // node, so its index pointers stay right and only an insertion needs indexing.
  Key key(entry.headword, entry.reading);
  auto [it, inserted] = entries_.insert_or_assign(std::move(key), std::move(entry));
  if (inserted) IndexHeadword(it->first.first);
}

bool Lexicon::Remove(std::u16string_view headword, std::u16string_view reading) {
  auto it = entries_.find(Key(headword, reading));
  if (it == entries_.end()) return false;
  // A copy, because the key it comes from dies with the entry and the headword is needed again for
  // indexing.
  std::u16string removed_headword = it->first.first;
  // The index goes before the entry does: its key views may point into this entry's key even when
  // the indexed entry is another reading. IndexHeadword then restores it if the headword still has
  // an entry.
  by_headword_.erase(removed_headword);
  if (!removed_headword.empty()) {
    auto folded = by_folded_headword_.find(AsciiToLower(removed_headword));
    // The lookup cannot miss, since Put indexed every entry with a non-empty headword.
    folded->second.erase(removed_headword);
    if (folded->second.empty()) by_folded_headword_.erase(folded);
  }
  entries_.erase(it);
  IndexHeadword(removed_headword);
  return true;
}

void Lexicon::IndexHeadword(std::u16string_view headword) {
  if (headword.empty()) return;
  // The first entry with the headword wins; find it again by key order so the
  // index never depends on the order of insertion.
  auto it = entries_.lower_bound(Key(headword, u""));
  // After a removal no entry with this headword may be left; lower_bound then lands on a later
  // headword or the end.
  if (it == entries_.end() || it->first.first != headword) return;
  by_headword_.insert_or_assign(std::u16string_view(it->first.first), &it->second);
  by_folded_headword_[AsciiToLower(headword)].insert(std::u16string_view(it->first.first));
  // Only ever raised, so after removals it is an upper bound and not necessarily the longest
  // headword present.
  max_headword_units_ = std::max(max_headword_units_, headword.size());
}

}  // namespace pellam::standins
