/*
 * Refreshes the queue's cached engine description when the current engine object differs from the
 * cached one.
 */
#include "batch/documents/engine_choice.h"

#include <utility>

#include "framework/choosers/translation_engine_suite_owner.h"

namespace pellam::batch {

const EngineChoice& UpdateEngineChoice(framework::TranslationEngineSuiteOwner& engines,
                                       EngineChoice& choice) {
  framework::EngineSpecification current = engines.CurrentEngineSpecification();
  if (choice.engine.empty() || current.object() != choice.engine.object()) {
    // Also drops the alerter and the engine it was handed to, which belong to the previous choice.
    choice = {};
    choice.language_pair = current.GetLanguagePair();
    choice.source_language = current.GetSourceLanguage();
    choice.target_language = current.GetTargetLanguage();
    // Moved last, since the texts above are read from it.
    choice.engine = std::move(current);
  }
  return choice;
}

}  // namespace pellam::batch
