// CompositeEngineLocator: the one class of the composite server that clients
// create. It lists the language pairs no installed engine translates but a
// pivot language joins through two installed engines (after the user's
// filter, or without it), each as a TranslationEngineSpecification; gives a
// specification for any pair; and lists the pivots that join a pair.
// Construction writes the user's default filter mode when none is set.
// Keeps no state between calls; any thread. Holds one server lock.
#pragma once

#include "common/server/server_lock.h"
#include "interfaces/composite_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"

namespace pellam::composite {

class CompositeEngineLocator final
    : public ComObject<CompositeEngineLocator, DispatchImpl<IWildCardTranslationEngineLocator2>,
                       DispatchImpl<ICompositeTranslationEngineLocator>,
                       SupportErrorInfoFor<IWildCardTranslationEngineLocator,
                                           ICompositeTranslationEngineLocator>> {
 public:
  CompositeEngineLocator();

  // VT_EMPTY when no pair is offered.
  HRESULT get_AllTranslationEngineSpecs(VARIANT* lang_pairs) override;
  // E_INVALIDARG for a null language; the pair need not be reachable.
  HRESULT GetTranslationEngineSpec(BSTR source, BSTR target, IDispatch** description) override;
  HRESULT get_AllTranslationEngineSpecsUnfiltered(VARIANT* lang_pairs) override;
  // Over the installed pairs (filter_engines 0) or over the candidate pairs
  // that pass the user's filter; an array of no elements when none joins
  // them, E_INVALIDARG for a null language.
  HRESULT get_AllPivotLanguagesForLanguagePair(BSTR source, BSTR target, LONG filter_engines,
                                               VARIANT* pivots) override;

 private:
  const ServerLock server_lock_;
};

}  // namespace pellam::composite
