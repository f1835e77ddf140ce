/*
 * Derives the file names and labels that follow from a profile's pair or list tag, and holds the
 * profile of the JCt build. The derived names are put together anew on every call, and those for
 * something the build lacks come out empty. The profile's views and spans point into the constant
 * arrays here, which therefore have to live as long as the program.
 */
#include "engine/variants/engine_profile.h"

#include "common/languages/chinese_script.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

constexpr std::u16string_view kJCtBindingOptions[] = {u"UseLearningFolder"};

// The order counts: the first entry becomes Dictionary_0 of the default style and the built-in one
// Dictionary_2.
constexpr std::u16string_view kJCtDictionaries[] = {
    u"file:///_PellamUser.zdmjct",
    u"file:///User.zdujct",
    u"builtin://Halvorn J to Ct Dictionary.sdjct",
};

constexpr StyleValue kJCtDefaultValues[] = {
    {u"UseLearningFolder", u"file:///User.lrnjct"},
    {u"HandleInputEMailPrefixes", u"1"},
    {u"HTML", u"0"},
    {u"SGML", u"0"},
};

constexpr std::u16string_view kJCtFeatures[] = {
    u"UDs",
    u"AddWordToUDCommand",
    u"TMAs",
    u"AddSentencesToTMA",
    u"InflectOtherWordFromAlternateWord",
    u"CantCreateTMAs",
    u"CantCreateUDs",
};

// Without a tag the name is empty, not "TechDicts.hninf", so a build without lists names no file.
std::u16string ListFileName(std::string_view prefix, std::string_view tag) {
  if (tag.empty()) return {};
  return ToUtf16(std::string(prefix) + std::string(tag) + ".hninf");
}

}  // namespace

std::string EngineProfile::LanguagePair() const {
  return EngineLanguagePair(pair);
}

std::string EngineProfile::ExampleFolder() const {
  if (pair.user_data_folder.empty()) return {};
  return std::string(pair.user_data_folder) + "\\TMA";
}

// Written in capitals, unlike the reference below, so the two agree only when case is ignored.
std::string EngineProfile::DefaultExamplesFile() const {
  if (!example_sentences) return {};
  return "_PELLAMUSER.zdm" + std::string(pair.pair_suffix);
}

std::u16string EngineProfile::DefaultExamplesReference() const {
  if (!example_sentences) return {};
  return u"file:///_PellamUser.zdm" + ToUtf16(pair.pair_suffix);
}

std::u16string EngineProfile::TechnicalListName() const {
  return ListFileName("TechDicts", list_tag);
}

std::u16string EngineProfile::UserListName() const {
  return ListFileName("+UserDicts", list_tag);
}

std::u16string EngineProfile::TechnicalFolderMapName() const {
  return ListFileName("TechDictsMap", list_tag);
}

std::u16string EngineProfile::SystemDictionaryDisplayName(bool japanese) const {
  return u"Halvorn " + ToUtf16(pair.short_tag) +
         (japanese ? u" システム辞書" : u" System Dictionary");
}

const EngineProfile& JCtEngineProfile() {
  // Made at the first call and kept. The program name must be one FindEnginePair knows, since the
  // profile refers to the row found and does not copy it.
  static const EngineProfile profile{
      .pair = *FindEnginePair("P21JCtTranslationEngine"),
      .product_version = "21.0.0.3",
      .build_date = "Jun 26 2019",
      .engine_folder = "JapaneseSChinese",
      .engine_library = "JpnSChSDK.dll",
      .script_converters = true,
      .output_code_page = kTraditionalChinese,
      .markup_variant = chain::HtmlMarkupVariant::kWithCopyRules,
      .markup_dictionary_data = true,
      .list_tag = "JCt",
      .example_sentences = true,
      .binding_options = kJCtBindingOptions,
      .default_dictionaries = kJCtDictionaries,
      .default_values = kJCtDefaultValues,
      .features = kJCtFeatures,
  };
  return profile;
}

}  // namespace pellam
