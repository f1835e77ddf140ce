#include "engine/variants/pinyin_romaniser.h"

#include <algorithm>

#include "platform/text/char_class.h"

namespace pellam::variants {
namespace {

constexpr std::u16string_view kInitials[] = {u"b", u"ch", u"c", u"d", u"f", u"g",  u"h", u"j",
                                             u"k", u"l",  u"m", u"n", u"p", u"q",  u"r", u"sh",
                                             u"s", u"t",  u"w", u"x", u"y", u"zh", u"z"};

// A final and the position of the vowel that takes the mark; -1: the whole
// final is one marked ü.
struct Final {
  std::u16string_view text;
  int position;
};
constexpr Final kFinals[] = {
    {u"a", 0},    {u"ai", 0},  {u"an", 0}, {u"ang", 0}, {u"ao", 0},   {u"e", 0},    {u"ei", 0},
    {u"en", 0},   {u"eng", 0}, {u"er", 0}, {u"o", 0},   {u"i", 0},    {u"ia", 1},   {u"ian", 1},
    {u"iang", 1}, {u"iao", 1}, {u"ie", 1}, {u"in", 0},  {u"ing", 0},  {u"iong", 1}, {u"iu", 1},
    {u"ong", 0},  {u"ou", 0},  {u"u", 0},  {u"ua", 1},  {u"uai", 1},  {u"uan", 1},  {u"uang", 1},
    {u"ue", 1},   {u"ui", 1},  {u"un", 0}, {u"uo", 1},  {u"yong", 1}, {u"yu", -1},
};

// The marked vowels of tones 1 to 4, in the order a o e i u ü.
constexpr std::u16string_view kVowels = u"aoeiu";
constexpr char16_t kMarked[4][6] = {
    {u'\u0101', u'\u014D', u'\u0113', u'\u012B', u'\u016B', u'\u01D6'},
    {u'\u00E1', u'\u00F3', u'\u00E9', u'\u00ED', u'\u00FA', u'\u01D8'},
    {u'\u01CE', u'\u01D2', u'\u011B', u'\u01D0', u'\u01D4', u'\u01DA'},
    {u'\u00E0', u'\u00F2', u'\u00E8', u'\u00EC', u'\u00F9', u'\u01DC'},
};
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
  int tone = 1;
  if (!rest.empty()) {
    const char16_t last = rest.back();
    if (last >= u'2' && last <= u'4') {
      tone = last - u'0';
      rest.pop_back();
    } else if (last == u'5') {
      rest.pop_back();
      return std::u16string(initial) + rest;
    }
  }
  const auto final_entry = std::find_if(std::begin(kFinals), std::end(kFinals),
                                        [&](const Final& f) { return f.text == rest; });
  if (final_entry == std::end(kFinals)) return std::u16string(initial) + rest;
  const char16_t* marks = kMarked[tone - 1];
  if (final_entry->position < 0) {
    rest = std::u16string(1, marks[kUmlautColumn]);
  } else {
    char16_t& vowel = rest[static_cast<std::size_t>(final_entry->position)];
    const std::size_t column = kVowels.find(vowel);
    if (column != std::u16string_view::npos) vowel = marks[column];
  }
  return std::u16string(initial) + rest;
}

std::u16string RomaniseRun(std::u16string_view pinyin) {
  std::u16string result;
  std::u16string syllable;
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
      result += c;
      result += pending;
      pending.clear();
    } else if (c == u')' || c == u']') {
      pending += c;
    } else if (IsAscii(c)) {
      syllable += c;
    } else {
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

std::u16string RomaniseSentence(
    std::u16string_view text, const std::function<std::u16string(std::u16string_view)>& romanise) {
  std::u16string output;
  std::u16string run;
  bool inside_ascii = false;
  for (const char16_t c : text) {
    if (c == u' ') {
      if (inside_ascii) output += u' ';
    } else if (IsAscii(c)) {
      if (!inside_ascii) {
        if (!run.empty()) {
          output += romanise(run);
          run.clear();
        }
        if (!output.empty()) output += u' ';
        inside_ascii = true;
      }
      output += c;
    } else {
      if (inside_ascii) output += u' ';
      run += c;
      inside_ascii = false;
    }
  }
  if (!run.empty()) output += romanise(run);
  output += u' ';
  return output;
}

}  // namespace pellam::variants
