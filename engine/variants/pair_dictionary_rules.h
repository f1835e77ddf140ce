// The dictionary rules of the builds beside the reference one
// (JCtDictionaryRules, engine/dictionary/dictionary_pair_rules.h): each
// pair's schema languages, part-of-speech and inflection names, the names a
// user word may carry and the field checks of its entries. The two script
// conversion builds have no dictionaries and no rules.
// Immutable constants; any thread.
#pragma once

#include "engine/dictionary/dictionary_pair_rules.h"

namespace pellam::variants {

const engine::dictionary::DictionaryPairRules& CtJDictionaryRules();
const engine::dictionary::DictionaryPairRules& CsJDictionaryRules();
const engine::dictionary::DictionaryPairRules& JCsDictionaryRules();
const engine::dictionary::DictionaryPairRules& CsEDictionaryRules();

}  // namespace pellam::variants
