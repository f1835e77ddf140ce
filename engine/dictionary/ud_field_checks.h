// The field checks of a user-dictionary entry: each answers the error code
// of the first rule a text breaks (the engine error-text table's 174 to 191),
// or 0. Lengths count UTF-16 units; a text is unfit for a code page when it
// does not come back unchanged from it, holds a character an XML export
// cannot carry (a C0 control other than TAB, LF and CR, for one) or one the
// engine's dictionary keeps as a separator (TAB, LF and CR anywhere, ";" in
// a source form). A translation is a list: translations separated by ";",
// the groups of its parts of speech by ";;"; the engine takes at most five
// groups of at most eight translations, and at least one translation. Pure
// functions; any thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace pellam::engine::dictionary {

// How the engine keeps a field: a source form is a key, a translation a list.
enum class FieldRole { kSourceForm, kTranslation };

// A Japanese text: empty (a translation: without a translation) fails only
// when required (176); over `limit` units (a translation: over the engine's
// number of translations) 181 when required, else 182; unfit for code page
// 932 187 when required, else 188.
long CheckJapaneseField(std::u16string_view text, bool required, std::size_t limit, FieldRole role);
// A reading: empty 174; over 60 units 180; any character that is not kana
// (U+3041 to U+30FE), an ASCII digit or an ASCII letter 186.
long CheckReadingField(std::u16string_view text);
// A Chinese text of code page 936 or 950: empty (a translation: without a
// translation) 177 / 178; over `limit` (a translation: over the engine's
// number of translations) 183 / 184; unfit for the code page 189 / 190.
long CheckChineseField(std::u16string_view text, UINT code_page, std::size_t limit, FieldRole role);
// An English translation of code page 1252: empty (without a translation)
// 179; over `limit` (or the engine's number of translations) 185; unfit for
// the code page 191.
long CheckEnglishField(std::u16string_view text, std::size_t limit);
// The first part-of-speech name of `text` (names joined by ";;") that is
// not in `allowed`, or no name, or more than three: 154.
long CheckPartOfSpeech(std::u16string_view text, const std::vector<std::u16string_view>& allowed);

}  // namespace pellam::engine::dictionary
