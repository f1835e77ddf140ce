// EngineClassFactory: the class object of TranslationEngine, the only class
// an engine server registers. Aggregation is refused; LockServer counts in
// the server lock. Any thread.
#pragma once

#include "engine/server/engine_profile.h"
#include "engine/server/engine_services.h"
#include "platform/com/com_object.h"
#include "platform/com/idl/standard.h"

namespace pellam::engine {

class EngineClassFactory final : public ComObject<EngineClassFactory, IClassFactory> {
 public:
  EngineClassFactory(const EngineProfile& profile, const EngineServices& services)
      : profile_(profile), services_(services) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  const EngineProfile& profile_;
  const EngineServices& services_;
};

}  // namespace pellam::engine
