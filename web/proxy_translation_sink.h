// ProxyTranslationSink: receives the translated page from the engine
// server and hands it to the connection thread, which writes it to the
// browser while the engine works. It also learns the end of the run (the
// run's progress object tells it), so that one event wakes the waiting
// connection for both.
//
// Threading: WriteCharacters and MarkDone on the engine's call threads,
// Take on the connection thread; a lock guards the queue. Not guaranteed:
// text written after the run ended is read.
#pragma once

#include <mutex>
#include <string>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/sys/event.h"

namespace pellam::web {

class ProxyTranslationSink final
    : public ComObject<ProxyTranslationSink, DispatchImpl<ITranslationSink>> {
 public:
  ProxyTranslationSink() = default;
  HRESULT WriteCharacters(BSTR data) override;

  // The engine has called Done: nothing more will be written.
  void MarkDone();
  // Moves the text queued so far to `text` (replacing it); false when none
  // was queued. `done` tells whether the run had ended before the take, so
  // that an empty take with `done` set is the end of the page.
  bool Take(std::u16string& text, bool& done);
  // Whether the engine has called Done.
  bool done();
  // Signalled (auto-reset) by a write to an empty queue (the taker takes
  // it whole, so later writes join it unseen) and by MarkDone.
  HANDLE ready() const { return ready_.get(); }

 private:
  std::mutex mutex_;
  std::u16string queued_;
  bool done_ = false;
  Event ready_{Event::Kind::kAuto};
};

}  // namespace pellam::web
