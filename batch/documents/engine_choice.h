// EngineChoice: what the job queue keeps of the engine its jobs ran on: the
// engine chosen for a language pair, with the texts of its description the
// jobs need, and the error sink that engine object was handed. The queue
// keeps one for as long as it lives, so that the jobs of one engine ask the
// engine's description (calls into the locator's process) once, not once
// per job, and hand the engine object their error sink once.
//
// A value of the run's thread. Not guaranteed: that the engine can still be
// started (the run finds that out when it asks for it).
#pragma once

#include <string>

#include "batch/documents/error_logging_alerter.h"
#include "framework/engines/engine_specification.h"
#include "platform/com/com_ptr.h"

namespace pellam::framework {
class TranslationEngineSuiteOwner;
}

namespace pellam::batch {

struct EngineChoice {
  framework::EngineSpecification engine;  // empty until a job chooses
  std::u16string language_pair;           // the description's texts
  std::u16string source_language;
  std::u16string target_language;
  // The engine object that holds `alerter` as its error interface; the
  // alerter logs only while a job of this queue runs.
  ComPtr<IDispatch> alerted_engine;
  ComPtr<ErrorLoggingAlerter> alerter;
};

// The owner's current engine as `choice`, whose description is read again
// only when the owner holds another engine than the one it names.
const EngineChoice& UpdateEngineChoice(framework::TranslationEngineSuiteOwner& engines,
                                       EngineChoice& choice);

}  // namespace pellam::batch
