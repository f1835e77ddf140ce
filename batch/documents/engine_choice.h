// EngineChoice: the engine a queue run chose for a language pair, with the
// texts of its description the jobs need. The queue keeps one for its run,
// so that the jobs of one pair ask the engine's description (calls into the
// locator's process) once, not once per job.
//
// A value of the run's thread. Not guaranteed: that the engine can still be
// started (the run finds that out when it asks for it).
#pragma once

#include <string>

#include "framework/engines/engine_specification.h"

namespace pellam::batch {

struct EngineChoice {
  framework::EngineSpecification engine;  // empty until a job chooses
  std::u16string language_pair;           // the description's texts
  std::u16string source_language;
  std::u16string target_language;
};

}  // namespace pellam::batch
