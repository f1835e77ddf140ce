// The engine owner: hands a connection the translation engine for a
// language pair and style cookie. Until engines are wired in it starts
// none: every call raises CannotStartEngineException, which the request
// road answers with its "engine start failed" page.
// Threading: any thread.
#pragma once

#include <string>

#include "platform/base/hresult_exception.h"

namespace pellam::web {

class CannotStartEngineException : public HresultException {
 public:
  CannotStartEngineException() : HresultException(E_FAIL) {}
};

[[noreturn]] void AcquireTranslationEngine(const std::string& direction, long style_cookie);

}  // namespace pellam::web
