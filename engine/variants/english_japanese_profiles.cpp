/*
 * Builds one constant profile for each direction between English and Japanese, and the services
 * both server programs run on. A profile is made on the first call of its function and returned by
 * reference; the tables it refers to are constants of this file, so they last as long as the
 * program. The services start from the set common to the suite's builds, then gain a dictionary
 * information object and a step that prepares the standard files once the engines are configured.
 */
#include "engine/variants/english_japanese_profiles.h"

#include <utility>

#include "engine/variants/dictionary_information.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_services_for.h"

namespace pellam::variants {
namespace {

using chain::HtmlMarkupVariant;

// The engine translates with the files the user-data catalogue manages.
constexpr std::string_view kUserDictionaryFolder = "USER";
constexpr std::string_view kLearningFolder = "LEARNING";

// The same key heads both tables of default values, where its value names the learning folder.
constexpr std::u16string_view kLearningOption[] = {u"UseLearningFolder"};
// Both have user dictionaries and example-sentence files and can create them.
constexpr std::u16string_view kFeatures[] = {u"UDs", u"TMAs"};

constexpr std::u16string_view kEJDictionaries[] = {
    u"file:///_PellamUser.zdmej",
    u"file:///_PellamUser.zduej",
    u"builtin://Halvorn E to J Dictionary.sdej",
};
// Every value is text, switches included: "1" and "0" rather than numbers.
constexpr StyleValue kEJDefaultValues[] = {
    {u"UseLearningFolder", u"file:///_PellamUser.lrnej"},
    {u"Politeness", u"Desu"},
    {u"ProperNouns", u"Japanese"},
    {u"DigitTranslation", u"Unchanged"},
    {u"tech10", u"0"},
    {u"HandleInputEMailPrefixes", u"1"},
    {u"HTML", u"0"},
    {u"SGML", u"0"},
};

constexpr std::u16string_view kJEDictionaries[] = {
    u"file:///_PellamUser.zdmje",
    u"file:///_PellamUser.zduje",
    u"builtin://Halvorn J to E Dictionary.sdje",
};
constexpr StyleValue kJEDefaultValues[] = {
    {u"UseLearningFolder", u"file:///_PellamUser.lrnje"},
    {u"GENE_LIST", u"declarative"},
    {u"TRAN_NO_SUBJ", u"human"},
    {u"GENE_ARTCL", u"Default"},
    {u"TRAN_ABBR", u"no"},
    {u"HandleInputEMailPrefixes", u"1"},
    {u"HTML", u"0"},
    {u"SGML", u"0"},
};

constexpr std::string_view kProductVersion = "17.0.0.1";
constexpr std::string_view kBuildDate = "Dec 17 2026";

}  // namespace

const EngineProfile& EJEngineProfile() {
  // Initialised once, even if threads race for the first call. The pair is dereferenced without a
  // test, so the pair table must hold a row of exactly this name.
  static const EngineProfile profile{
      .pair = *FindEnginePair("P21EJTranslationEngine"),
      .product_version = kProductVersion,
      .build_date = kBuildDate,
      .engine_folder = "EnglishJapanese",
      .engine_library = "EngJpnSDK.dll",
      .markup_variant = HtmlMarkupVariant::kWithoutCopyRules,
      .user_dictionary_folder = kUserDictionaryFolder,
      .learning_folder = kLearningFolder,
      .binding_options = kLearningOption,
      .default_dictionaries = kEJDictionaries,
      .default_values = kEJDefaultValues,
      .features = kFeatures,
  };
  return profile;
}

const EngineProfile& JEEngineProfile() {
  // Besides names and tables, this direction differs in its markup variant, the one with copy
  // rules.
  static const EngineProfile profile{
      .pair = *FindEnginePair("P21JETranslationEngine"),
      .product_version = kProductVersion,
      .build_date = kBuildDate,
      .engine_folder = "JapaneseEnglish",
      .engine_library = "JpnEngSDK.dll",
      .markup_variant = HtmlMarkupVariant::kWithCopyRules,
      .user_dictionary_folder = kUserDictionaryFolder,
      .learning_folder = kLearningFolder,
      .binding_options = kLearningOption,
      .default_dictionaries = kJEDictionaries,
      .default_values = kJEDefaultValues,
      .features = kFeatures,
  };
  return profile;
}

engine::EngineServices EnglishJapaneseServicesFor(const EngineProfile& profile) {
  engine::EngineServices services = EngineServicesFor(profile, OpenMainEngine());
  // Holds a reference, not a copy, which is one reason the profile has to outlive the services.
  services.make_dictionary_information = [&profile] {
    return DictionaryInformation::ForProfile(profile);
  };
  // The first start prepares the standard files the default style names;
  // existing ones are kept as they are.
  services.configure_engines =
      [&profile, configure = std::move(services.configure_engines)](const EngineProfile& build) {
        // The wrapped step was moved out of the services before this callback took its place, so
        // the call cannot reach itself.
        configure(build);
        DictionaryInformation::PrepareStandardFiles(profile);
      };
  return services;
}

}  // namespace pellam::variants
