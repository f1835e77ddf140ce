// The stand-in language-pair filter: the pairs the engine locator lists,
// in its order, with the default pair ("English to Japanese") first when it
// is installed, and the languages of those pairs. Answers both filter
// interfaces.
// Threading: asks the locator on every call; any thread. Not guaranteed: a
// list when no locator is registered (the call fails with its error).
#pragma once

#include "interfaces/engine_locator.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::standins {

class LanguagePairFilterObject final
    : public ComObject<LanguagePairFilterObject, DispatchImpl<ILanguagePairFilter2>,
                       DispatchImpl<ILanguagePairFilter>> {
 public:
  LanguagePairFilterObject();
  ~LanguagePairFilterObject() override;

  // Both interfaces.
  HRESULT GetLanguagePairs(VARIANT* pairs) override;
  HRESULT GetLanguages(VARIANT* languages) override;
  // The second interface: styles are always enabled.
  HRESULT StylesEnabled(LONG* enabled) override;
};

}  // namespace pellam::standins
