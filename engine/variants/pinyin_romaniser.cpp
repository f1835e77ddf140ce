/*
 * Turns Chinese text into pinyin with tone marks and records which source units each piece of
 * output comes from. RomaniseSentence splits the text into ASCII and non-ASCII runs, asks the
 * callback for the pinyin of each non-ASCII run and hands it to RomaniseRunInto. That function
 * takes its text from RomaniseRun, then reads the same pinyin a second time to place the single
 * syllables, and keeps those fine records only if both readings agree.
 */
#include "engine/variants/pinyin_romaniser.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/text/char_class.h"

namespace pellam::variants {
namespace {

// The first match wins, so "zh", "ch" and "sh" must stand before "z", "c" and "s". With "z" first,
// "zhong4" would leave "hong", which is no final, and get no mark.
constexpr std::u16string_view kInitials[] = {u"b", u"ch", u"c", u"d", u"f", u"g",  u"h", u"j",
                                             u"k", u"l",  u"m", u"n", u"p", u"q",  u"r", u"sh",
                                             u"s", u"t",  u"w", u"x", u"y", u"zh", u"z"};

// A final and the position of the vowel that takes the mark; -1: the whole
// final is one marked ü.
struct Final {
  std::u16string_view text;
  int position;
};
// Matched as a whole, so the order is free. "liu2" leaves "iu" with position 1 and becomes "liú".
// The entries "yu" and "yong" apply after another initial, as in "nyu3"; in "yu3" the y itself is
// the initial and "u" the final.
constexpr Final kFinals[] = {
    {u"a", 0},    {u"ai", 0},  {u"an", 0}, {u"ang", 0}, {u"ao", 0},   {u"e", 0},    {u"ei", 0},
    {u"en", 0},   {u"eng", 0}, {u"er", 0}, {u"o", 0},   {u"i", 0},    {u"ia", 1},   {u"ian", 1},
    {u"iang", 1}, {u"iao", 1}, {u"ie", 1}, {u"in", 0},  {u"ing", 0},  {u"iong", 1}, {u"iu", 1},
    {u"ong", 0},  {u"ou", 0},  {u"u", 0},  {u"ua", 1},  {u"uai", 1},  {u"uan", 1},  {u"uang", 1},
    {u"ue", 1},   {u"ui", 1},  {u"un", 0}, {u"uo", 1},  {u"yong", 1}, {u"yu", -1},
};

// The marked vowels of tones 1 to 4, in the order a o e i u ü.
constexpr std::u16string_view kVowels = u"aoeiu";
// The row is the tone less one, the column the vowel's index in kVowels.
constexpr char16_t kMarked[4][6] = {
    {u'\u0101', u'\u014D', u'\u0113', u'\u012B', u'\u016B', u'\u01D6'},
    {u'\u00E1', u'\u00F3', u'\u00E9', u'\u00ED', u'\u00FA', u'\u01D8'},
    {u'\u01CE', u'\u01D2', u'\u011B', u'\u01D0', u'\u01D4', u'\u01DA'},
    {u'\u00E0', u'\u00F2', u'\u00E8', u'\u00EC', u'\u00F9', u'\u01DC'},
};
// One past the five columns that a search in kVowels can yield; a ü is reached through position -1
// instead.
constexpr int kUmlautColumn = 5;

bool IsAscii(char16_t c) {
  return c < 0x80;
}

}  // namespace

std::u16string MarkPinyinTones(std::u16string_view syllable) {
  std::u16string_view initial;
  for (const std::u16string_view candidate : kInitials) {
    if (syllable.starts_with(candidate)) {
      initial = candidate;
      break;
    }
  }
  std::u16string rest(syllable.substr(initial.size()));
  // Stays 1 when there is no digit: "ma" becomes "mā".
  int tone = 1;
  if (!rest.empty()) {
    const char16_t last = rest.back();
    if (last >= u'2' && last <= u'4') {
      tone = last - u'0';
      rest.pop_back();
    } else if (last == u'5') {
      rest.pop_back();
      // Returns before the table is consulted, so "de5" gives a plain "de".
      return std::u16string(initial) + rest;
    }
  }
  const auto final_entry = std::find_if(std::begin(kFinals), std::end(kFinals),
                                        [&](const Final& f) { return f.text == rest; });
  // The tone digit is already gone here: "lve4" comes back as "lve".
  if (final_entry == std::end(kFinals)) return std::u16string(initial) + rest;
  const char16_t* marks = kMarked[tone - 1];
  if (final_entry->position < 0) {
    rest = std::u16string(1, marks[kUmlautColumn]);
  } else {
    // In range because the rest equals the entry's text, which the position was written for.
    char16_t& vowel = rest[static_cast<std::size_t>(final_entry->position)];
    const std::size_t column = kVowels.find(vowel);
    if (column != std::u16string_view::npos) vowel = marks[column];
  }
  return std::u16string(initial) + rest;
}

std::u16string RomaniseRun(std::u16string_view pinyin) {
  std::u16string result;
  std::u16string syllable;
  // Closing brackets held back until the syllable before them is written.
  std::u16string pending;
  const auto flush_syllable = [&] {
    if (syllable.empty()) return;
    result += MarkPinyinTones(AsciiToLower(syllable));
    syllable.clear();
  };
  for (const char16_t c : pinyin) {
    if (c == u'\0') break;
    if (c == u' ' || c == u'(' || c == u'/' || c == u'[') {
      flush_syllable();
      // The separator goes out ahead of the held brackets: "(zhong4) guo2" becomes "(zhòng )guó ".
      result += c;
      result += pending;
      pending.clear();
    } else if (c == u')' || c == u']') {
      pending += c;
    } else if (IsAscii(c)) {
      syllable += c;
    } else {
      // Joins the held brackets first, so that "ni3)。" keeps its order and becomes "nǐ)。".
      pending += c;
      flush_syllable();
      result += pending;
      pending.clear();
    }
  }
  if (!syllable.empty()) {
    flush_syllable();
    result += u' ';
    result += pending;
  }
  return result;
}

namespace {

void AddRecord(engine::WordAlignments& words, std::size_t source_start, std::size_t source_length,
               std::size_t target_start, std::size_t target_length) {
  words.emplace_back(
      std::vector<engine::TextRange>{{static_cast<int32_t>(source_start),
                                      static_cast<int32_t>(source_length)}},
      std::vector<engine::TextRange>{{static_cast<int32_t>(target_start),
                                      static_cast<int32_t>(target_length)}},
      nullptr);
}

// Appends the romanisation of `run` to `output`, and its records, whose
// source ranges count units of the run, to `words`.
void RomaniseRunInto(std::u16string_view run, const std::optional<std::u16string>& pinyin,
                     std::u16string& output, engine::WordAlignments& words) {
  // Target ranges count from the start of the whole output, not of this run.
  const std::size_t base = output.size();
  if (!pinyin) {
    output.append(run.size(), u'?');
    for (std::size_t i = 0; i < run.size(); ++i) AddRecord(words, i, 1, base + i, 1);
    return;
  }
  const std::u16string romanised = RomaniseRun(*pinyin);
  // The library's pinyin read item by item as RomaniseRun reads it: each
  // syllable marked, each copied unit kept, the spaces between as they
  // stand; each item is one unit of the run. Brackets, a NUL or a count that
  // differs leave the places of the run's units unknown.
  engine::WordAlignments pieces;
  std::u16string written;
  std::u16string syllable;
  // Counts syllables and copied units alike, since each stands for one unit of the run.
  std::size_t unit = 0;
  bool known = true;
  const auto end_syllable = [&] {
    if (syllable.empty()) return;
    const std::size_t at = written.size();
    written += MarkPinyinTones(AsciiToLower(syllable));
    // With base 0, "zhong4 guo2" yields targets 0 to 4 for unit 0 and 6 to 8 for unit 1; the space
    // between belongs to neither.
    AddRecord(pieces, unit++, 1, base + at, written.size() - at);
    syllable.clear();
  };
  for (const char16_t c : *pinyin) {
    if (c == u' ') {
      end_syllable();
      written += c;
    } else if (c == u'\0' || c == u'(' || c == u'/' || c == u'[' || c == u')' || c == u']') {
      known = false;
      break;
    } else if (IsAscii(c)) {
      syllable += c;
    } else {
      end_syllable();
      // A copied unit must be the very one at its place in the run; otherwise the count has
      // slipped and the fine records would point at wrong characters.
      known = known && unit < run.size() && run[unit] == c;
      AddRecord(pieces, unit++, 1, base + written.size(), 1);
      written += c;
    }
  }
  if (!syllable.empty()) {
    end_syllable();
    // Repeats the space RomaniseRun puts after a last syllable, without which the comparison below
    // would fail.
    written += u' ';
  }
  output += romanised;
  if (known && unit == run.size() && written == romanised) {
    std::move(pieces.begin(), pieces.end(), std::back_inserter(words));
  } else if (!romanised.empty()) {
    // One record for the whole run, used when its units cannot be placed singly.
    AddRecord(words, 0, run.size(), base, romanised.size());
  }
}

}  // namespace

Romanisation RomaniseSentence(
    std::u16string_view text,
    const std::function<std::optional<std::u16string>(std::u16string_view)>& pinyin_of) {
  Romanisation result;
  std::u16string& output = result.text;
  std::size_t run_start = 0;
  std::size_t run_size = 0;
  const auto romanise_run = [&] {
    if (run_size == 0) return;
    // The run's units, without the spaces dropped between them.
    std::u16string run;
    // Index in the sentence of each unit of the run. For "中 国" the run is "中国" and the places are
    // 0 and 2, so a record of the whole run becomes start 0, length 3.
    std::vector<std::size_t> places;
    for (std::size_t i = run_start; places.size() < run_size; ++i) {
      if (text[i] == u' ') continue;
      run += text[i];
      places.push_back(i);
    }
    // An index rather than an iterator, because the records appended next may reallocate the
    // vector.
    const std::size_t first = result.words.size();
    RomaniseRunInto(run, pinyin_of(run), output, result.words);
    // Back to the sentence's places: a record of one unit takes its unit's,
    // the whole run its stretch.
    for (auto word = result.words.begin() + static_cast<std::ptrdiff_t>(first);
         word != result.words.end(); ++word) {
      engine::TextRange& source = word->source_ranges().front();
      const std::size_t from = places[static_cast<std::size_t>(source.start)];
      const std::size_t to = places[static_cast<std::size_t>(source.start + source.length) - 1];
      source = {static_cast<int32_t>(from), static_cast<int32_t>(to - from + 1)};
    }
    run_size = 0;
  };
  // Stays true across spaces, while in_word ends at each one: "a b" is one ASCII stretch with two
  // words.
  bool inside_ascii = false;
  std::size_t ascii_start = 0;  // of the ASCII text without spaces being copied
  std::size_t ascii_target = 0;
  bool in_word = false;
  const auto end_word = [&](std::size_t at) {
    if (in_word) AddRecord(result.words, ascii_start, at - ascii_start, ascii_target,
                           at - ascii_start);
    in_word = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u' ') {
      end_word(i);
      if (inside_ascii) output += u' ';
    } else if (IsAscii(c)) {
      if (!inside_ascii) {
        // The waiting run must be written before the ASCII text that follows it, or the output
        // would lose the sentence's order.
        romanise_run();
        if (!output.empty()) output += u' ';
        inside_ascii = true;
      }
      if (!in_word) {
        in_word = true;
        ascii_start = i;
        ascii_target = output.size();
      }
      output += c;
    } else {
      end_word(i);
      if (inside_ascii) output += u' ';
      if (run_size == 0) run_start = i;
      ++run_size;
      inside_ascii = false;
    }
  }
  end_word(text.size());
  romanise_run();
  // Added even for an empty text, which therefore gives a single space.
  output += u' ';
  return result;
}

}  // namespace pellam::variants
