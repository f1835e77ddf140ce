/*
 * Feeds a decoded page to the engine piece by piece, the reads taking turns on one mutex.
 * ReadAhead may fill a buffer first, ReadCharacters drains it before asking the decoder for more,
 * and after KeepCopy each piece is also kept for TakeRead and ReadRest.
 */
#include "web/proxy_translation_source.h"

#include <utility>

#include "platform/base/hresult_exception.h"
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
    std::u16string text;
    if (!ahead_.empty()) {
      text = std::exchange(ahead_, {});
    } else if (FAILED(failure_)) {
      return failure_;
    } else {
      text = decoder_->NextChunk();
    }
    if (notify_) {
      copy_ += text;
      if (text.empty()) ended_ = true;
      ::SetEvent(notify_);
    }
    return AnswerBstr(text, data);
  });
}

bool ProxyTranslationSource::ReadAhead(std::size_t units) {
  std::lock_guard lock(mutex_);
  bool ended = false;
  failure_ = GuardComCall(STG_E_READFAULT, [&] {
    // Whole pieces are appended, so the buffer can pass the limit: with units at 100 and pieces of
    // 60, it stops at 120.
    while (!ended && ahead_.size() < units && decoder_) {
      const std::u16string piece = decoder_->NextChunk();
      ended = piece.empty();
      ahead_ += piece;
    }
    return S_OK;
  });
  return ended && SUCCEEDED(failure_);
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
  // The copy comes first because the engine read it before the text still waiting in the buffer.
  std::u16string rest = std::move(copy_) + std::exchange(ahead_, {});
  copy_.clear();
  ThrowIfFailed(failure_);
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
