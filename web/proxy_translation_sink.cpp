#include "web/proxy_translation_sink.h"

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::web {

HRESULT ProxyTranslationSink::WriteCharacters(BSTR data) {
  return GuardComCall(STG_E_READFAULT, [&] {
    bool was_empty;
    {
      std::lock_guard lock(mutex_);
      was_empty = queued_.empty();
      queued_ += BstrView(data);
    }
    // The taker takes the whole queue: only the first text after a take
    // needs to wake it.
    if (was_empty) ready_.Set();
    return S_OK;
  });
}

void ProxyTranslationSink::MarkDone() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  ready_.Set();
}

bool ProxyTranslationSink::done() {
  std::lock_guard lock(mutex_);
  return done_;
}

bool ProxyTranslationSink::Take(std::u16string& text, bool& done) {
  std::lock_guard lock(mutex_);
  done = done_;
  text.clear();
  text.swap(queued_);
  return !text.empty();
}

}  // namespace pellam::web
