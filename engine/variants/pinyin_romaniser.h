// The romanisation of the Simplified Chinese to English build: a sentence's
// runs of Chinese characters written as Hanyu Pinyin with tone marks, from
// the engine library's pinyin (syllables with tone digits), its runs of
// ASCII copied.
// Pure functions; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/chain/word_alignment.h"

namespace pellam::variants {

// One syllable of the library ("zhong4", "nyu3") with its tone mark
// ("zhòng", "nǚ"): the first initial of b ch c d f g h j k l m n p q r sh s
// t w x y zh z it starts with, the tone of a final digit 2 to 4 (removed;
// "5" is removed and marks nothing; anything else is tone 1), the mark on
// the vowel its final puts it on ("yu" becomes a marked ü). A rest that is
// no final ("lve") is left unmarked.
std::u16string MarkPinyinTones(std::u16string_view syllable);

// The library's pinyin of a run reformatted: each ASCII syllable
// lower-cased and marked, spaces and opening brackets ("(", "/", "[")
// kept, closing ones (")", "]") and non-ASCII text written after the
// syllable before them; a syllable at the end is followed by a space.
std::u16string RomaniseRun(std::u16string_view pinyin);

// A romanised sentence and its word records (ranges count units of the
// sentence and of `text`).
struct Romanisation {
  std::u16string text;
  engine::WordAlignments words;
};

// A sentence with its runs of non-ASCII characters romanised from the
// library's pinyin of each (`pinyin_of`, nullopt when the library fails on
// the run) by RomaniseRun, a failed run written as one "?" per unit, and its
// ASCII characters copied; a space between a run and ASCII text, spaces
// outside ASCII text dropped, one space at the end.
// Records: each syllable maps to its character and each unit the library
// copied to itself, when the library's pinyin has one syllable or copied
// unit per unit of the run (else the run maps whole to its romanisation);
// each "?" to its unit; each run of ASCII text without spaces to its copy.
// The spaces put in belong to no record.
Romanisation RomaniseSentence(
    std::u16string_view text,
    const std::function<std::optional<std::u16string>(std::u16string_view)>& pinyin_of);

}  // namespace pellam::variants
