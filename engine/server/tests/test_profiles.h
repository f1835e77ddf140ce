// Build profiles only tests use: a second build with its own suffix, list
// files, default style, features and options, and a bare build with none of
// them, to show that what differs between builds comes from the profile.
// Immutable constants; any thread.
#pragma once

#include "engine/variants/engine_profile.h"

namespace pellam::testing {

inline const EngineProfile& OtherTestProfile() {
  static constexpr std::u16string_view kOptions[] = {u"UseLearningFolder", u"OutputFormality"};
  static constexpr std::u16string_view kDictionaries[] = {
      u"file:///_PellamUser.zdmctj", u"builtin://Halvorn Ct to J Dictionary.sdctj"};
  static constexpr StyleValue kValues[] = {{u"OutputFormality", u"Polite"}, {u"HTML", u"0"}};
  static constexpr std::u16string_view kFeatures[] = {u"UDs", u"TestOnly"};
  static const EngineProfile profile{
      .pair = *FindEnginePair("P21CtJTranslationEngine"),
      .product_version = "9.8.7.6",
      .build_date = "Jan 1 2000",
      .engine_folder = "",
      .engine_library = "",
      .script_converters = false,
      .list_tag = "CtJ",
      .example_sentences = true,
      .binding_options = kOptions,
      .default_dictionaries = kDictionaries,
      .default_values = kValues,
      .features = kFeatures,
  };
  return profile;
}

inline const EngineProfile& BareTestProfile() {
  static const EngineProfile profile{
      .pair = *FindEnginePair("P21CsCtTranslationEngine"),
      .product_version = "1.0",
  };
  return profile;
}

}  // namespace pellam::testing
