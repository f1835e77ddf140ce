/*
 * Defines the dictionary rules of four language pairs: a schema of names plus a function that
 * checks the texts of one entry. A check goes field by field and returns the first non-zero code,
 * so 0 means that every field it looks at passed. The pairs with a Chinese source share one schema
 * builder, and the Japanese source takes its schema from JapaneseSourceRules. Each accessor builds
 * its rules on the first call and returns the same object afterwards.
 */
#include "engine/variants/pair_dictionary_rules.h"

#include "common/languages/chinese_script.h"
#include "engine/dictionary/ud_field_checks.h"

namespace pellam::variants {
namespace {

using engine::dictionary::CheckChineseField;
using engine::dictionary::CheckEnglishField;
using engine::dictionary::CheckJapaneseField;
using engine::dictionary::CheckReadingField;
using engine::dictionary::DictionaryPairRules;
using engine::dictionary::EntryTexts;
using engine::dictionary::FieldRole;

// Passed to the field checks; a translation may be longer than a source form, and the reading
// check takes no limit.
constexpr std::size_t kSourceLimit = 60;
constexpr std::size_t kTranslationLimit = 85;

long CheckJCsFields(const EntryTexts& texts) {
  if (long code = CheckJapaneseField(texts.singular, false, kSourceLimit, FieldRole::kSourceForm)) {
    return code;
  }
  // In this pair the plural text carries the reading, not a plural form.
  if (long code = CheckReadingField(texts.plural)) return code;
  return CheckChineseField(texts.base_form, kSimplifiedChinese, kTranslationLimit,
                           FieldRole::kTranslation);
}

// Chinese to Japanese: the Chinese word in its pair's code page, the
// Japanese translation required; the words hold no reading.
template <UINT kCodePage>
long CheckChineseToJapaneseFields(const EntryTexts& texts) {
  if (long code =
          CheckChineseField(texts.singular, kCodePage, kSourceLimit, FieldRole::kSourceForm)) {
    return code;
  }
  return CheckJapaneseField(texts.base_form, true, kTranslationLimit, FieldRole::kTranslation);
}

// With both texts wrong, the code is that of the source form, which is checked first.
long CheckCsEFields(const EntryTexts& texts) {
  if (long code = CheckChineseField(texts.singular, kSimplifiedChinese, kSourceLimit,
                                    FieldRole::kSourceForm)) {
    return code;
  }
  return CheckEnglishField(texts.base_form, kTranslationLimit);
}

// The schema of a Chinese-source pair: no "Nominal Adjective", one source
// form.
DictionaryPairRules ChineseSource(std::u16string_view source, std::u16string_view translation,
                                  long (*check_fields)(const EntryTexts&)) {
  // "Unknown" and "Special" are source names only: a user word carries one of the four others.
  return {
      .source_language = source,
      .translation_language = translation,
      .source_pos_names = {u"Unknown", u"Special", u"Noun", u"Adjective", u"Verb", u"Adverb"},
      .source_inflection_names = {u"Singular"},
      .user_pos_names = {u"Noun", u"Verb", u"Adjective", u"Adverb"},
      .check_fields = check_fields,
  };
}

}  // namespace

const DictionaryPairRules& CtJDictionaryRules() {
  // The code page is a template argument, so the check stays a plain function that the pointer can
  // hold.
  static const DictionaryPairRules rules =
      ChineseSource(u"ChineseT", u"Japanese", CheckChineseToJapaneseFields<kTraditionalChinese>);
  return rules;
}

const DictionaryPairRules& CsJDictionaryRules() {
  static const DictionaryPairRules rules =
      ChineseSource(u"ChineseS", u"Japanese", CheckChineseToJapaneseFields<kSimplifiedChinese>);
  return rules;
}

const DictionaryPairRules& JCsDictionaryRules() {
  static const DictionaryPairRules rules =
      engine::dictionary::JapaneseSourceRules(u"ChineseS", CheckJCsFields);
  return rules;
}

const DictionaryPairRules& CsEDictionaryRules() {
  // The romanising engine is given no user dictionary.
  static const DictionaryPairRules rules = [] {
    // Adjusted inside a lambda because the rules are const once the static holds them.
    DictionaryPairRules made = ChineseSource(u"ChineseS", u"English", CheckCsEFields);
    made.keeps_user_words = false;
    return made;
  }();
  return rules;
}

}  // namespace pellam::variants
