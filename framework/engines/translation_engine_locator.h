// TranslationEngineLocator: the client of the engine locator component,
// which lists the installed language pairs and the engines serving them and
// hands out engine specifications.
// Threading: the thread that created it; every call is a synchronous call
// into the locator's process. Not guaranteed: which engines the locator
// lists, or their order (the component decides both).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/engines/engine_specification.h"
#include "interfaces/engine_locator.h"
#include "platform/com/com_ptr.h"

namespace pellam::framework {

class TranslationEngineLocator {
 public:
  // The locator component created by its ProgID; raises
  // TranslationEngineLocatorCreationError when it cannot be created.
  TranslationEngineLocator();
  // A locator on an object already made.
  explicit TranslationEngineLocator(ComPtr<IDispatch> object);

  // Each raises HresultException: E_NOINTERFACE when the object is no
  // locator, else the failure of the call or of reading its list.
  // `with_composite` false leaves out the pairs only the composite engine
  // serves.
  std::vector<std::u16string> GetLanguagePairs(bool with_composite = true) const;
  std::vector<std::u16string> GetEngineNames(std::u16string_view pair) const;
  // One specification per installed version of the named engine.
  std::vector<EngineSpecification> GetEngineVersions(std::u16string_view name) const;
  // The specification of the named engine's newest version.
  EngineSpecification GetEngineSpecification(std::u16string_view name) const;

 private:
  ITranslationEngineLocator& Locator() const;

  ComPtr<IDispatch> object_;
  ComPtr<ITranslationEngineLocator> locator_;
};

// The objects of a VARIANT holding a one-dimensional array of IDispatch or
// IUnknown pointers, or of VARIANTs holding them; VT_EMPTY gives none.
// Raises E_INVALIDARG for anything that is not such an array and
// DISP_E_BADVARTYPE for other elements.
std::vector<ComPtr<IDispatch>> VariantToObjectVector(const VARIANT& value);

}  // namespace pellam::framework
