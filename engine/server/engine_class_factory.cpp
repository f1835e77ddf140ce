/*
 * Makes a new TranslationEngine for each accepted request and answers with the interface asked
 * for.
 */
#include "engine/server/engine_class_factory.h"

#include "engine/server/hresult_exception.h"
#include "engine/server/translation_engine.h"
#include "platform/com/co_runtime.h"

namespace pellam::engine {

HRESULT EngineClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return GuardComCall(E_FAIL, [&] {
    return MakeComObject<TranslationEngine>(profile_, services_)->QueryInterface(iid, object);
  });
}

HRESULT EngineClassFactory::LockServer(BOOL lock) {
  // Moves a process-wide count, so each call with TRUE needs a later one with FALSE.
  lock ? CoAddRefServerProcess() : CoReleaseServerProcess();
  return S_OK;
}

}  // namespace pellam::engine
