// TranslationContext: the markup state at the end of a text, as a fixed
// list of strings, handed from one piecewise translation to the next.
// Immutable after creation; any thread. Holds one server lock.
#pragma once

#include <string>
#include <vector>

#include "common/server/server_lock.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine {

class TranslationContext final
    : public ComObject<TranslationContext, DispatchImpl<IStringArrayTranslationContext>> {
 public:
  explicit TranslationContext(std::vector<std::u16string> strings);

  HRESULT GetStringCount(UINT* count) override;
  // E_INVALIDARG for an index not below the count.
  HRESULT GetString(UINT index, BSTR* value) override;

 private:
  ServerLock lock_;
  const std::vector<std::u16string> strings_;
};

}  // namespace pellam::engine
