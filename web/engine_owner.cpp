#include "web/engine_owner.h"

namespace pellam::web {

void AcquireTranslationEngine(const std::string&, long) {
  throw CannotStartEngineException();
}

}  // namespace pellam::web
