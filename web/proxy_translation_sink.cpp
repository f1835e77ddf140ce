#include "web/proxy_translation_sink.h"

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::web {

HRESULT ProxyTranslationSink::WriteCharacters(BSTR data) {
  return GuardComCall(STG_E_READFAULT, [&] {
    {
      std::lock_guard lock(mutex_);
      queued_ += BstrView(data);
    }
    ready_.Set();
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
