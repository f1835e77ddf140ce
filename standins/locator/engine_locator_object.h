// The stand-in engine locator: lists the language pairs and engines of the
// TranslationEngines key and hands out their specifications. Each wild-card
// entry names another locator (the composite engine's), asked through
// IWildCardTranslationEngineLocator for the specifications of its pairs;
// their pairs and engine names follow the direct ones when the flag is
// nonzero (flag 0 asks for the direct ones only). A wild-card locator that
// cannot be created, or whose answer cannot be read, is left out.
// An engine nobody knows gets no specification (null) and no versions.
// Threading: the registry is read and the wild-card locators are created
// when the object is made; their specifications are asked for on each call.
// Not guaranteed: engines installed after the object was made.
#pragma once

#include <string>
#include <vector>

#include "interfaces/composite_engine.h"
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
  // One specification a wild-card locator offers, with the texts it is
  // listed and found by.
  struct WildCardEngine {
    std::u16string name;  // its version-independent full name
    std::u16string pair;
    ComPtr<IDispatch> specification;
  };

  std::vector<WildCardEngine> WildCardEngines() const;

  std::vector<EngineEntry> direct_;
  std::vector<ComPtr<IWildCardTranslationEngineLocator>> wild_cards_;
};

}  // namespace pellam::standins
