// TranslationRun: one page translated by an engine server in the
// background: the engine reads the page from the source and writes the
// translation to the sink while the connection thread takes it piece by
// piece (NextText) and writes it on. The engine's logged errors (warnings
// and notes left out) are collected as UTF-16 text for the end of the page.
//
// Waits are bounded: an engine server that leaves the bus ends the wait at
// once, and one that stays silent for kSilenceLimit is given up; either
// raises ExceptionFromEngine. A run that is destroyed before its end (the
// browser went away, the proxy stops) is terminated and its Done awaited
// for a bounded time.
//
// Threading: constructed, NextText and destroyed on the connection thread;
// Stop from any thread; the engine's calls on threads of the call pool.
// Not guaranteed: an engine that ignores Terminate ends its run.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/hresult_exception.h"
#include "platform/com/com_ptr.h"
#include "web/proxy_translation_sink.h"

namespace pellam {
class CallbackWatch;
}

namespace pellam::web {

// The engine could not start the run, failed in it, or went away; carries
// the errors it logged (UTF-16).
class ExceptionFromEngine : public HresultException {
 public:
  ExceptionFromEngine(HRESULT hr, std::u16string text)
      : HresultException(hr), text_(std::move(text)) {}
  const std::u16string& text() const { return text_; }

 private:
  std::u16string text_;
};

class TranslationRun {
 public:
  static constexpr std::chrono::minutes kSilenceLimit{5};

  // Starts the run; raises ExceptionFromEngine when it cannot start.
  TranslationRun(IDispatch* engine, ITranslationSource* source, ComPtr<ProxyTranslationSink> sink);
  ~TranslationRun();
  TranslationRun(const TranslationRun&) = delete;
  TranslationRun& operator=(const TranslationRun&) = delete;

  // The next translated text, waiting for it; empty once the run has ended
  // and everything was taken. `before_wait` runs before each wait (to send
  // what is buffered). Raises ExceptionFromEngine as above, and when Stop
  // was called.
  std::u16string NextText(const std::function<void()>& before_wait);
  // Waits, as NextText does, for the engine's next call (a write, its end,
  // or whatever else signals the sink's event); raises as NextText does.
  void WaitForEngine();
  // Whether the engine has called Done (texts may still wait to be taken).
  bool EngineDone() const { return sink_->done(); }
  // The event the engine's calls signal.
  HANDLE ready() const { return sink_->ready(); }
  // Asks the engine to stop; NextText then ends soon.
  void Stop();
  // The errors logged so far, run together in the order logged.
  std::u16string LoggedErrors() const;
  // Whether the engine called Done and every text was taken.
  bool finished() const { return done_; }

 private:
  class Logger;

  ComPtr<IDispatch> engine_;
  // The engine server watched once for the run: every wait asking the bus
  // afresh cost a round trip to the bus daemon.
  std::unique_ptr<CallbackWatch> watch_;
  ComPtr<ProxyTranslationSink> sink_;
  ComPtr<Logger> logger_;
  ComPtr<IDispatch> background_;  // the running translation
  std::atomic<bool> stopped_{false};
  bool done_ = false;  // Done came and every text was taken
};

}  // namespace pellam::web
