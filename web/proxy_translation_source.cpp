#include "web/proxy_translation_source.h"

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
    std::u16string text = decoder_->NextChunk();
    if (notify_) {
      copy_ += text;
      if (text.empty()) ended_ = true;
      ::SetEvent(notify_);
    }
    return AnswerBstr(text, data);
  });
}

void ProxyTranslationSource::KeepCopy(HANDLE notify) {
  std::lock_guard lock(mutex_);
  notify_ = notify;
}

bool ProxyTranslationSource::TakeRead(std::u16string& text) {
  std::lock_guard lock(mutex_);
  text.clear();
  text.swap(copy_);
  return ended_;
}

std::u16string ProxyTranslationSource::ReadRest() {
  std::lock_guard lock(mutex_);
  std::u16string rest = std::move(copy_);
  copy_.clear();
  while (decoder_ && !ended_) {
    const std::u16string text = decoder_->NextChunk();
    if (text.empty()) ended_ = true;
    rest += text;
  }
  return rest;
}

void ProxyTranslationSource::Detach() {
  std::lock_guard lock(mutex_);
  decoder_ = nullptr;
}

}  // namespace pellam::web
