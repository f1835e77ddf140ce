// The stand-in English grammar component "P21EnglishGrammer.EnglishGrammer":
// GetDocument(0) names its guide, the file that the per-user value "Guide"
// under "Software\Halvorn_Corp\PellamV21\EnglishGrammar" holds (empty when
// there is none); any other kind names nothing.
//
// Threading: any thread; no state. Not guaranteed: that the file exists.
#pragma once

#include "interfaces/browser_tools.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::standins {

class EnglishGrammarObject final
    : public ComObject<EnglishGrammarObject, DispatchImpl<IEnglishGrammar>> {
 public:
  EnglishGrammarObject();
  ~EnglishGrammarObject() override;

  HRESULT GetDocument(LONG kind, BSTR* document) override;
};

}  // namespace pellam::standins
