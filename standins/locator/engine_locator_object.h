// The stand-in engine locator: lists the language pairs and engines of the
// TranslationEngines key and hands out their specifications. Each wild-card
// entry names another locator (the composite engine's), whose pairs and
// engines follow the direct ones; one that cannot be created is left out.
// An engine nobody knows gets no specification (null) and no versions.
// Threading: the registry is read when the object is made; the object is
// immutable afterwards. Not guaranteed: engines installed after it was made.
#pragma once

#include <vector>

#include "interfaces/engine_locator.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "standins/locator/engine_entries.h"

namespace pellam::standins {

class EngineLocatorObject final
    : public ComObject<EngineLocatorObject, DispatchImpl<ITranslationEngineLocator>> {
 public:
  EngineLocatorObject();
  ~EngineLocatorObject() override;

  HRESULT GetLanguagePairs(BYTE flag, VARIANT* pairs) override;
  HRESULT GetEngineNames(BSTR pair, BYTE flag, VARIANT* names) override;
  HRESULT GetEngineVersions(BSTR name, VARIANT* specifications) override;
  HRESULT GetEngineSpecification(BSTR name, IDispatch** specification) override;

 private:
  std::vector<EngineEntry> direct_;
  std::vector<ComPtr<ITranslationEngineLocator>> others_;
};

}  // namespace pellam::standins
