// EngineProfile: every name and value that differs between the engine
// server programs, in one record per program: the shared identity row
// (interfaces/engine_pairs.h) and what only the server itself uses (product
// version, engine library, dictionary list files, default style, features,
// the options its engine binding reads). Names that follow from the pair's
// suffix or list tag are derived here, not tabled.
// Immutable constants; any thread. A profile names what a build has; what
// the build does with it (what its engine lock opens) is the program's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/chain/markup/builtin_markup_schemes.h"
#include "interfaces/engine_pairs.h"

namespace pellam {

// One named value of a style.
struct StyleValue {
  std::u16string_view name;
  std::u16string_view value;
};

struct EngineProfile {
  const EnginePair& pair;
  std::string_view product_version{};  // the program's version resource
  std::string_view build_date{};
  // The main engine library: its folder in the program's folder and its
  // file there; both empty when the build has no main engine.
  std::string_view engine_folder{};
  std::string_view engine_library{};
  // The engine the main engine's session cooperates with: its folder in the
  // program's folder and its library there; both empty when there is none.
  std::string_view cooperating_folder{};
  std::string_view cooperating_library{};
  // Whether the main engine library romanises Chinese instead of translating
  // (ChineseStr_to_PinyinM2, then required); its session and instances get
  // the basic dictionary only.
  bool romanising = false;
  // Whether the build has the two script converters.
  bool script_converters = false;
  // The code page whose script the main engine's output is converted into
  // (950, Traditional Chinese); 0 keeps the output as the engine gives it.
  uint32_t output_code_page = 0;
  // The built-in "HTMLMARKUP" scheme the program carries.
  chain::HtmlMarkupVariant markup_variant = chain::HtmlMarkupVariant::kNone;
  // Whether the words the markup chain translates carry their dictionary and
  // dictionary word length to the client; without, both are 0.
  bool markup_dictionary_data = false;
  // The tag of the dictionary list files beside the program ("JCt" names
  // "TechDictsJCt.hninf", "+UserDictsJCt.hninf" and "TechDictsMapJCt.hninf");
  // empty when the build has none.
  std::string_view list_tag{};
  // Whether the build searches the user's example sentences and installs the
  // default example-sentence file at start.
  bool example_sentences = false;
  // Where the engine binding finds a style's user dictionaries and learning
  // data in the pair's user-data folder. Empty: a folder per base name
  // ("<pair folder>/<name>/"), made when missing. Else the folders of the
  // pair's user-data catalogue: a user dictionary is the file
  // "<user_dictionary_folder>/<name>.zdu<pair suffix>" (skipped when there is
  // none) and learning data the folder "<learning_folder>/<name>".
  std::string_view user_dictionary_folder{};
  std::string_view learning_folder{};
  // The style values the engine binding reads when it opens the engine.
  std::span<const std::u16string_view> binding_options{};
  // The default style: the dictionary list ("Dictionary_0", 1, ...), then
  // the named values in this order.
  std::span<const std::u16string_view> default_dictionaries{};
  std::span<const StyleValue> default_values{};
  // The features the engine object reports as supported.
  std::span<const std::u16string_view> features{};

  // The script (950 Traditional, 936 Simplified) the sentences of a Chinese
  // to Japanese build are written in. Its sentence step brings a sentence
  // into the engine's Simplified script (detecting the dialect when the
  // style's "AutoDetectDialect" is set, else copying a sentence that holds
  // kana untranslated) and asks the example sentences again after the
  // engine. 0 for the other builds.
  uint32_t sentence_source_code_page = 0;
  // Whether applying an alternate word teaches the engine the choice and
  // translates the sentence again (learning a choice alone then does
  // nothing); else the chosen word is put into the translation.
  bool retranslate_on_choice = false;

  // How the build's dictionary words meet the engine library.
  // The script the source-language forms of dictionary words are shown in
  // when the engine keeps them in another (950: shown Traditional, kept
  // Simplified); 0 when they agree.
  uint32_t dictionary_source_code_page = 0;
  // Whether dictionary words are Japanese: a word that starts with kana or an
  // ASCII letter or digit is looked up by its reading (the second key), and
  // part-of-speech code 25 is "Nominal Adjective". Without, the text is
  // always the first key and code 25 is "Unknown".
  bool japanese_source_words = true;
  // The word a walk over a whole user dictionary starts from; the walk adds
  // it when missing and deletes it again after. A build whose anchor has
  // neither form walks nothing.
  struct AnchorWord {
    std::u16string_view headword;
    std::u16string_view reading;
    std::u16string_view translation;
  };
  AnchorWord enumeration_anchor{u"", u"ハルヴォーン", u"Halvorn"};

  // "Japanese to ChineseT": the pair string of the example-sentence search.
  std::string LanguagePair() const;
  // The user-data subfolder of the example-sentence files ("JCtTranslation\TMA");
  // empty when the build has no user data.
  std::string ExampleFolder() const;
  // The default example-sentence file shipped beside the program
  // ("_PELLAMUSER.zdmjct") and the reference a style names it by
  // ("file:///_PellamUser.zdmjct"); empty without example sentences.
  std::string DefaultExamplesFile() const;
  std::u16string DefaultExamplesReference() const;
  // The dictionary list files; empty without a list tag.
  std::u16string TechnicalListName() const;       // "TechDictsJCt.hninf"
  std::u16string UserListName() const;            // "+UserDictsJCt.hninf"
  std::u16string TechnicalFolderMapName() const;  // "TechDictsMapJCt.hninf"
  // The built-in system dictionary's display name in English or Japanese.
  std::u16string SystemDictionaryDisplayName(bool japanese) const;
};

const EngineProfile& JCtEngineProfile();

}  // namespace pellam
