#include "web/proxy_translation_source.h"

#include <utility>

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "web/page_decoder.h"

namespace pellam::web {

HRESULT ProxyTranslationSource::ReadCharacters(BSTR* data) {
  if (!data) return STG_E_INVALIDPOINTER;
  *data = nullptr;
  return GuardComCall(STG_E_READFAULT, [&] {
    std::lock_guard lock(mutex_);
    if (!decoder_) return E_ABORT;
    if (!start_.empty()) return AnswerBstr(std::exchange(start_, {}), data);
    return AnswerBstr(decoder_->NextChunk(), data);
  });
}

void ProxyTranslationSource::Detach() {
  std::lock_guard lock(mutex_);
  decoder_ = nullptr;
}

}  // namespace pellam::web
