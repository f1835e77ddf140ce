/*
 * Drives one engine run from the consumer's side. The constructor hands the engine three callback
 * objects: a logger for errors, the sink for text and a progress object that marks the sink done.
 * NextText then alternates between emptying the sink and waiting on its event, which Stop also
 * signals. A failed start or wait leaves as ExceptionFromEngine with whatever was logged by then.
 */
#include "web/translation_run.h"

#include <optional>

#include "common/errors/engine_error_message.h"
#include "framework/texts/ui_language_setting.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/com_transport.h"
#include "platform/text/utf.h"

namespace pellam::web {
namespace {

// How long a terminated run is given to call Done.
constexpr DWORD kTerminateWaitMs = 30'000;

// Turns progress reports off and tells the sink when the run is done.
class RunProgress final : public ComObject<RunProgress, DispatchImpl<ISimpleTranslationProgress>> {
 public:
  explicit RunProgress(ComPtr<ProxyTranslationSink> sink) : sink_(std::move(sink)) {}
  HRESULT get_NotificationFrequency(FLOAT* seconds) override {
    if (!seconds) return E_POINTER;
    *seconds = -1.0f;
    return S_OK;
  }
  HRESULT NoteBytesProcessed(INT) override { return S_OK; }
  // Reports only that the run has ended: the argument is ignored, and error texts come through
  // Logger.
  HRESULT Done(LONG) override {
    sink_->MarkDone();
    return S_OK;
  }

 private:
  ComPtr<ProxyTranslationSink> sink_;
};

}  // namespace

// Collects the texts of the errors the engine logs (severity 1 and 2 are
// notes and warnings, left out), built in the UI language as UTF-16.
class TranslationRun::Logger final : public ComObject<Logger, DispatchImpl<ITranslationError>> {
 public:
  HRESULT LogError(LONG severity, LONG code, VARIANT arg1, VARIANT arg2, VARIANT arg3,
                   VARIANT arg4, BSTR summary) override {
    if (severity == 1 || severity == 2) return S_OK;
    return GuardComCall(E_FAIL, [&] {
      // A null summary stays distinct from an empty one.
      std::optional<std::u16string_view> summary_text;
      if (summary) summary_text = BstrView(summary);
      // The message texts are UTF-8 (the ANSI code page), so nothing is lost.
      const std::u16string text = ToUtf16(
          EngineErrorMessage(code, {&arg1, &arg2, &arg3, &arg4},
                             framework::GetUiLanguageSetting().GetIndex(), summary_text));
      // Taken only once the message is built, so a reader in Text waits for no more than the
      // append.
      std::lock_guard lock(mutex_);
      text_ += text;
      return S_OK;
    });
  }
  std::u16string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::u16string text_;
};

TranslationRun::TranslationRun(IDispatch* engine, ITranslationSource* source,
                               ComPtr<ProxyTranslationSink> sink)
    : sink_(std::move(sink)), logger_(MakeComObject<Logger>()) {
  // Attach adds no reference, so the AddRef after it gives the run one of its own and leaves the
  // caller's alone.
  engine_.Attach(engine);
  engine->AddRef();
  watch_ = std::make_unique<CallbackWatch>(engine);
  ComPtr<ITranslationEngine3> translator;
  HRESULT hr = engine_.As(&translator);
  // Set before the start, so that errors logged while starting are in the exception below.
  if (SUCCEEDED(hr)) hr = translator->put_ErrorInterface(logger_.Get());
  if (SUCCEEDED(hr)) {
    const ComPtr<RunProgress> progress = MakeComObject<RunProgress>(sink_);
    hr = translator->StartTranslation(source, sink_.Get(), progress.Get(), nullptr,
                                      background_.GetAddressOf());
  }
  if (FAILED(hr)) throw ExceptionFromEngine(hr, logger_->Text());
}

TranslationRun::~TranslationRun() {
  if (done_ || !background_) return;
  Stop();
  // Done comes once the engine has ended the run; the wait ends early when
  // the engine server leaves.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTerminateWaitMs);
  std::u16string text;
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < give_up) {
    // Texts taken here are dropped; the call only serves to learn whether Done has come.
    sink_->Take(text, done);
    if (done) break;
    const HRESULT hr = watch_->Wait(sink_->ready(), kTerminateWaitMs);
    if (hr != S_OK) break;
  }
}

void TranslationRun::Stop() {
  // Set before the event is signalled, so a thread woken by it finds the flag and throws instead
  // of waiting again.
  stopped_.store(true);
  ComPtr<IBackgroundTranslation2> running;
  if (background_ && SUCCEEDED(background_.As(&running))) running->Terminate();
  ::SetEvent(sink_->ready());
}

std::u16string TranslationRun::NextText(const std::function<void()>& before_wait) {
  std::u16string text;
  while (!done_) {
    bool done = false;
    // Text goes first: pieces already in the sink are returned even after Stop, and the end counts
    // only when none is left.
    if (sink_->Take(text, done)) return text;
    if (done) {
      done_ = true;
      break;
    }
    if (stopped_.load()) throw ExceptionFromEngine(E_ABORT, logger_->Text());
    if (before_wait) before_wait();
    WaitForEngine();
  }
  return {};
}

void TranslationRun::WaitForEngine() {
  if (stopped_.load()) throw ExceptionFromEngine(E_ABORT, logger_->Text());
  // The limit starts afresh with each wait, 5 minutes or 300,000 ms, so a slow run may last as
  // long as signals keep coming.
  const HRESULT hr =
      watch_->Wait(sink_->ready(),
                   static_cast<DWORD>(std::chrono::milliseconds(kSilenceLimit).count()));
  if (hr == RPC_S_CALLPENDING) throw ExceptionFromEngine(RPC_E_TIMEOUT, logger_->Text());
  if (hr != S_OK) throw ExceptionFromEngine(hr, logger_->Text());
}

std::u16string TranslationRun::LoggedErrors() const {
  return logger_->Text();
}

}  // namespace pellam::web
