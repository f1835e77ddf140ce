/*
 * Holds the profiles of six more builds and finds a profile by its program name. Two builders make
 * the Chinese to Japanese and the script conversion pairs, whose members differ in a few values;
 * the other two are written out. A field left out takes its default from EngineProfile, so an
 * omission is a setting too. Each profile is made once, on first use, and stays in place, which
 * lets callers keep the references and pointers they get.
 */
#include "engine/variants/engine_profiles.h"

#include "common/languages/chinese_script.h"
#include "engine/variants/english_japanese_profiles.h"

namespace pellam::variants {
namespace {

using chain::HtmlMarkupVariant;

constexpr std::u16string_view kLearningOption[] = {u"UseLearningFolder"};
// OutputFormality is read by these builds alone of those here, and their default values set it to
// "Polite".
constexpr std::u16string_view kChineseToJapaneseOptions[] = {
    u"UseLearningFolder", u"OutputFormality", u"AutoDetectDialect"};
constexpr std::u16string_view kRomanisingOptions[] = {u"UseLearningFolder", u"AutoDetectDialect"};
// The one option that ConvertScripts asks the style for.
constexpr std::u16string_view kScriptOptions[] = {u"NotReplacePhrase"};

// A build with user dictionaries and example sentences; one with user
// dictionaries only.
constexpr std::u16string_view kDictionaryAndExampleFeatures[] = {
    u"UDs",
    u"AddWordToUDCommand",
    u"TMAs",
    u"AddSentencesToTMA",
    u"InflectOtherWordFromAlternateWord",
    u"CantCreateTMAs",
    u"CantCreateUDs",
};
// The list above without its three TMA entries, for a build whose example_sentences stays false.
constexpr std::u16string_view kDictionaryFeatures[] = {
    u"UDs",
    u"AddWordToUDCommand",
    u"InflectOtherWordFromAlternateWord",
    u"CantCreateUDs",
};

// The position gives the number in the default style: the example sentences are Dictionary_0, the
// user dictionary Dictionary_1, the built-in one Dictionary_2.
constexpr std::u16string_view kCtJDictionaries[] = {
    u"file:///_PellamUser.zdmctj",
    u"file:///User.zductj",
    u"builtin://Halvorn Ct to J Dictionary.sdctj",
};
// AutoDetectDialect starts at "0", so dialect detection is off until a style asks for it.
constexpr StyleValue kCtJDefaultValues[] = {
    {u"UseLearningFolder", u"file:///User.lrnctj"},
    {u"AutoDetectDialect", u"0"},
    {u"OutputFormality", u"Polite"},
    {u"HandleInputEMailPrefixes", u"1"},
    {u"HTML", u"0"},
    {u"SGML", u"0"},
};

constexpr std::u16string_view kCsJDictionaries[] = {
    u"file:///_PellamUser.zdmcsj",
    u"file:///User.zducsj",
    u"builtin://Halvorn Cs to J Dictionary.sdcsj",
};
// Differs from the CtJ values in the learning folder's ending alone; a change to the other
// defaults probably belongs in both lists.
constexpr StyleValue kCsJDefaultValues[] = {
    {u"UseLearningFolder", u"file:///User.lrncsj"},
    {u"AutoDetectDialect", u"0"},
    {u"OutputFormality", u"Polite"},
    {u"HandleInputEMailPrefixes", u"1"},
    {u"HTML", u"0"},
    {u"SGML", u"0"},
};

constexpr std::u16string_view kJCsDictionaries[] = {
    u"file:///_PellamUser.zdmjcs",
    u"file:///User.zdujcs",
    u"builtin://Halvorn J to Cs Dictionary.sdjcs",
};
// Has no AutoDetectDialect or OutputFormality, as kLearningOption does not read them.
constexpr StyleValue kJCsDefaultValues[] = {
    {u"UseLearningFolder", u"file:///User.lrnjcs"},
    {u"HandleInputEMailPrefixes", u"1"},
    {u"HTML", u"0"},
    {u"SGML", u"0"},
};

// Names no learning folder although kRomanisingOptions reads UseLearningFolder, so a value has to
// come from the style in use.
constexpr StyleValue kCsEDefaultValues[] = {
    {u"AutoDetectDialect", u"0"},
    {u"HandleInputEMailPrefixes", u"1"},
    {u"HTML", u"0"},
    {u"SGML", u"0"},
};

// NotReplacePhrase is left out, and an option that is not set means that phrases are replaced.
constexpr StyleValue kScriptDefaultValues[] = {
    {u"HandleInputEMailPrefixes", u"1"},
    {u"HTML", u"0"},
    {u"SGML", u"0"},
};

// The anchor of the walk over a user dictionary of Chinese words.
constexpr EngineProfile::AnchorWord kChineseAnchor{u"Halvorn", u"", u"ハルヴォーン"};

// JCtEngineProfile writes out the same version and date itself, so a change here does not reach
// it.
constexpr std::string_view kProductVersion = "21.0.0.3";
constexpr std::string_view kBuildDate = "Jun 26 2019";

// The profile of a Chinese to Japanese build whose sentences are in the
// script of `sentence_code_page`; its dictionary words are shown in the
// script of `source_code_page` (0: the engine's own).
EngineProfile ChineseToJapanese(std::string_view program, std::string_view list_tag,
                                std::span<const std::u16string_view> dictionaries,
                                std::span<const StyleValue> values, uint32_t sentence_code_page,
                                uint32_t source_code_page) {
  // The cooperating engine is the one for the opposite direction. The output code page stays 0, as
  // the Japanese output needs no change of script, and markup_dictionary_data stays false, so
  // clients get 0 for a word's dictionary and length.
  return {
      .pair = *FindEnginePair(program),
      .product_version = kProductVersion,
      .build_date = kBuildDate,
      .engine_folder = "SChineseJapanese",
      .engine_library = "SChJpnSDK.dll",
      .cooperating_folder = "JapaneseSChinese",
      .cooperating_library = "JpnSChSDK.DLL",
      .script_converters = true,
      .markup_variant = HtmlMarkupVariant::kWithoutCopyRules,
      .list_tag = list_tag,
      .example_sentences = true,
      .binding_options = kChineseToJapaneseOptions,
      .default_dictionaries = dictionaries,
      .default_values = values,
      .features = kDictionaryAndExampleFeatures,
      .sentence_source_code_page = sentence_code_page,
      .retranslate_on_choice = true,
      .dictionary_source_code_page = source_code_page,
      .japanese_source_words = false,
      .enumeration_anchor = kChineseAnchor,
  };
}

// The profile of a script conversion build: no engine library, no
// dictionaries.
EngineProfile ScriptConversion(std::string_view program) {
  // The anchor must be emptied explicitly, because its default is a Japanese word and would let a
  // dictionary walk start. Without a list tag and example sentences, the names derived from them
  // are empty as well.
  return {
      .pair = *FindEnginePair(program),
      .product_version = kProductVersion,
      .build_date = kBuildDate,
      .script_converters = true,
      .binding_options = kScriptOptions,
      .default_values = kScriptDefaultValues,
      .japanese_source_words = false,
      .enumeration_anchor = {},
  };
}

}  // namespace

const EngineProfile& CtJEngineProfile() {
  // The first code page is the script of the sentences, the second that of the dictionary words
  // shown; both are Traditional here, while the engine keeps its words in Simplified.
  static const EngineProfile profile =
      ChineseToJapanese("P21CtJTranslationEngine", "CtJ", kCtJDictionaries, kCtJDefaultValues,
                        kTraditionalChinese, kTraditionalChinese);
  return profile;
}

const EngineProfile& CsJEngineProfile() {
  // Sentences are in Simplified, the engine's own script, so the dictionary words need no
  // conversion and the second value is 0.
  static const EngineProfile profile = ChineseToJapanese(
      "P21CsJTranslationEngine", "CsJ", kCsJDictionaries, kCsJDefaultValues, kSimplifiedChinese, 0);
  return profile;
}

const EngineProfile& JCsEngineProfile() {
  // Uses the same engine library as the JCt build but leaves the output code page at 0, so the
  // Simplified output is kept. Japanese source words and the Japanese anchor come from the
  // defaults.
  static const EngineProfile profile{
      .pair = *FindEnginePair("P21JCsTranslationEngine"),
      .product_version = kProductVersion,
      .build_date = kBuildDate,
      .engine_folder = "JapaneseSChinese",
      .engine_library = "JpnSChSDK.dll",
      .markup_variant = HtmlMarkupVariant::kWithCopyRules,
      .markup_dictionary_data = true,
      .list_tag = "JCs",
      .example_sentences = true,
      .binding_options = kLearningOption,
      .default_dictionaries = kJCsDictionaries,
      .default_values = kJCsDefaultValues,
      .features = kDictionaryAndExampleFeatures,
  };
  return profile;
}

const EngineProfile& CsEEngineProfile() {
  // Loads the library of the Chinese to Japanese builds, but to romanise, and without a
  // cooperating engine. Having no list tag and no example sentences, it gets empty names for those
  // files.
  static const EngineProfile profile{
      .pair = *FindEnginePair("P21CsETranslationEngine"),
      .product_version = kProductVersion,
      .build_date = kBuildDate,
      .engine_folder = "SChineseJapanese",
      .engine_library = "SChJpnSDK.dll",
      .romanising = true,
      .script_converters = true,
      .markup_variant = HtmlMarkupVariant::kWithoutCopyRules,
      .binding_options = kRomanisingOptions,
      .default_values = kCsEDefaultValues,
      .features = kDictionaryFeatures,
      // Its user dictionaries are never walked: an export of a whole one
      // holds no entries.
      .japanese_source_words = false,
      .enumeration_anchor = {},
  };
  return profile;
}

const EngineProfile& CsCtEngineProfile() {
  // This profile and the next differ in their pair alone; the direction of the conversion is not
  // held here but follows from the code page given to ConvertScripts.
  static const EngineProfile profile = ScriptConversion("P21CsCtTranslationEngine");
  return profile;
}

const EngineProfile& CtCsEngineProfile() {
  static const EngineProfile profile = ScriptConversion("P21CtCsTranslationEngine");
  return profile;
}

const EngineProfile* FindEngineProfile(std::string_view program) {
  // The list calls all nine functions before the first comparison, so one lookup makes every
  // profile that does not exist yet, even when the first one matches.
  for (const auto* profile : {&JCtEngineProfile(), &CtJEngineProfile(), &CsJEngineProfile(),
                              &JCsEngineProfile(), &CsEEngineProfile(), &CsCtEngineProfile(),
                              &CtCsEngineProfile(), &EJEngineProfile(), &JEEngineProfile()}) {
    // The whole name has to match, case included.
    if (profile->pair.program == program) return profile;
  }
  // An unknown program is an ordinary outcome, so callers must test for null.
  return nullptr;
}

}  // namespace pellam::variants
