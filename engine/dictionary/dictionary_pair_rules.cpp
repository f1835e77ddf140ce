/*
 * Supplies the rules for pairs with Japanese as the source: JapaneseSourceRules fills in what they
 * share, and JCtDictionaryRules adds the Traditional Chinese target and its field checks.
 */
#include "engine/dictionary/dictionary_pair_rules.h"

#include <algorithm>

#include "engine/dictionary/ud_field_checks.h"

namespace pellam::engine::dictionary {

namespace {

constexpr UINT kTraditionalCodePage = 950;

// Checks run in order and stop at the first nonzero code: if reading and translation both fail,
// the reading's code is returned.
long CheckJCtFields(const EntryTexts& texts) {
  if (long code = CheckJapaneseField(texts.singular, false, 60, FieldRole::kSourceForm))
    return code;
  if (long code = CheckReadingField(texts.plural)) return code;
  return CheckChineseField(texts.base_form, kTraditionalCodePage, 85, FieldRole::kTranslation);
}

}  // namespace

bool DictionaryPairRules::HasPlural() const {
  return std::ranges::find(source_inflection_names, kPlural) != source_inflection_names.end();
}

// The language is kept as a view, so its text must outlive the rules; a literal does.
DictionaryPairRules JapaneseSourceRules(std::u16string_view translation_language,
                                        long (*check_fields)(const EntryTexts& texts)) {
  return {
      .source_language = u"Japanese",
      .translation_language = translation_language,
      .source_pos_names = {u"Unknown", u"Special", u"Noun", u"Adjective", u"Verb", u"Adverb",
                           u"Nominal Adjective"},
      .source_inflection_names = {u"Singular", u"Plural"},
      .user_pos_names = {u"Noun", u"Verb", u"Adjective", u"Adverb", u"Nominal Adjective"},
      .check_fields = check_fields,
  };
}

const DictionaryPairRules& JCtDictionaryRules() {
  // Built once, on first use, even with concurrent callers.
  static const DictionaryPairRules rules = JapaneseSourceRules(u"ChineseT", CheckJCtFields);
  return rules;
}

}  // namespace pellam::engine::dictionary
