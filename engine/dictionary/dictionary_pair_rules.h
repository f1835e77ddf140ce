// DictionaryPairRules: what dictionary browsing differs in from one language
// pair to the next: the languages and names of its schema, the
// part-of-speech names a user word may carry, and the field checks of a
// user-dictionary entry. Immutable constants; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/dictionary/entry_texts.h"

namespace pellam::engine::dictionary {

struct DictionaryPairRules {
  std::u16string_view source_language;
  std::u16string_view translation_language;
  std::vector<std::u16string> source_pos_names;
  std::vector<std::u16string> source_inflection_names;
  // The names a user word's part-of-speech text may hold (one to three).
  std::vector<std::u16string_view> user_pos_names;
  // The error code of the first field of `texts` that fails, 0 when all pass.
  long (*check_fields)(const EntryTexts& texts);
  // Whether the build's engine keeps user words at all; validation and
  // editing refuse every entry of a build whose engine keeps none.
  bool keeps_user_words = true;

  // Whether the pair's entries hold a second source form ("Plural").
  bool HasPlural() const;
};

// The rules of a pair from Japanese to `translation_language`: Japanese
// parts of speech with "Nominal Adjective", a reading kept as the second
// source form, and `check_fields`.
DictionaryPairRules JapaneseSourceRules(std::u16string_view translation_language,
                                        long (*check_fields)(const EntryTexts& texts));

// Japanese to Traditional Chinese.
const DictionaryPairRules& JCtDictionaryRules();

}  // namespace pellam::engine::dictionary
