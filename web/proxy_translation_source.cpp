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
    if (!ahead_.empty()) return AnswerBstr(std::exchange(ahead_, {}), data);
    if (FAILED(failure_)) return failure_;
    return AnswerBstr(decoder_->NextChunk(), data);
  });
}

bool ProxyTranslationSource::ReadAhead(std::size_t units) {
  std::lock_guard lock(mutex_);
  bool ended = false;
  failure_ = GuardComCall(STG_E_READFAULT, [&] {
    while (!ended && ahead_.size() < units && decoder_) {
      const std::u16string piece = decoder_->NextChunk();
      ended = piece.empty();
      ahead_ += piece;
    }
    return S_OK;
  });
  return ended && SUCCEEDED(failure_);
}

void ProxyTranslationSource::Detach() {
  std::lock_guard lock(mutex_);
  decoder_ = nullptr;
}

}  // namespace pellam::web
