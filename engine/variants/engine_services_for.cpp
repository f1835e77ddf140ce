/*
 * Fills a table of callbacks for one engine build; most objects are made only when a callback is
 * invoked. The callbacks that depend on the build keep a reference to the profile, while the
 * engine opening is moved into the one that sets up the engine lock.
 */
#include "engine/variants/engine_services_for.h"

#include <utility>

#include "common/paths/user_data_paths.h"
#include "common/style/preferences_accessor.h"
#include "engine/server/alternate_words_info_object.h"
#include "engine/server/background_translation.h"
#include "engine/server/binding/engine_word_records.h"
#include "engine/server/markup/cxx_sentence_grabber.h"
#include "engine/server/markup/halvorn_sgml_document.h"
#include "engine/server/markup/markup_context_builder.h"
#include "engine/server/translation_preferences.h"

namespace pellam::variants {

using namespace pellam::engine;

EngineServices EngineServicesFor(const EngineProfile& profile, EngineOpening opening) {
  EngineServices services;
  services.make_preferences = [&profile] {
    auto made = MakeComObject<TranslationPreferences>(profile, ModuleFolderPathA());
    // Going through ITranslationPreferences2 fixes which IDispatch base of the object is handed
    // out.
    return ComPtr<IDispatch>(static_cast<ITranslationPreferences2*>(made.Get()));
  };
  services.make_background_translation = [] {
    return ComPtr<IBackgroundTranslation2>(MakeComObject<BackgroundTranslation>().Get());
  };
  // For a pair without dictionary interfaces the member keeps the value EngineServices gave it.
  if (profile.pair.dictionary_interfaces) {
    services.make_alternate_words = AlternateWordsInfoObject::Generate;
  }
  services.pos_code_to_name = [&profile](UINT code) {
    return PosCodeToName(static_cast<int32_t>(code), profile.japanese_source_words);
  };
  services.make_sgml_document = HalvornSGMLDocument::Create;
  services.build_markup_context = BuildMarkupContext;
  services.find_sentence_ends = [](const SentenceEndRequest& request) {
    return CxXSentenceGrabber::FindEnds(request, ChainOptions::FindCatalogMarkupScheme);
  };
  // The build arrives as an argument at call time, so the opening is the one thing this callback
  // has to own.
  services.configure_engines = [opening = std::move(opening)](const EngineProfile& build) {
    ConfigureEngineLock(build, opening);
  };
  services.destroy_global_engines = DestroyGlobalEngines;
  return services;
}

}  // namespace pellam::variants
