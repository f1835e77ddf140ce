// In-process stand-ins for the two engines a composite run chains: each
// start makes a run that reads its source chunk by chunk on a thread of its
// own, writes each chunk tagged with the engine's name to its sink and ends
// with Done(1), unless Done came already (Terminate sends it at once, as a
// terminated engine does). Starts can fail or run a hook first.
// Thread-safe: runs write from their threads, tests read from theirs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::composite::testing {

class FakeRun final : public ComObject<FakeRun, DispatchImpl<IBackgroundTranslation2>> {
 public:
  FakeRun(std::u16string tag, IDispatch* source, IDispatch* sink, IDispatch* progress)
      : tag_(std::move(tag)) {
    if (source) ComPtr<IDispatch>(source).As(&source_);
    if (sink) ComPtr<IDispatch>(sink).As(&sink_);
    if (progress) ComPtr<IDispatch>(progress).As(&progress_);
    worker_ = std::thread([this] { Run(); });
  }
  ~FakeRun() override { worker_.join(); }

  HRESULT Terminate() override {
    ++terminates;
    terminated_ = true;
    SendDone();
    return S_OK;
  }
  HRESULT get_Progress(INT* progress) override {
    *progress = 0;
    return S_OK;
  }
  HRESULT get_Running(LONG* running) override {
    *running = finished() ? 0 : 1;
    return S_OK;
  }
  HRESULT Start(IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch*) override {
    return E_NOTIMPL;
  }
  HRESULT get_TranslationContextResult(IDispatch** context) override {
    *context = nullptr;
    return S_OK;
  }

  std::atomic<int> terminates{0};
  // Whether this run's own Done was sent (by its end or by Terminate).
  bool done_sent() const { return done_sent_; }
  bool finished() {
    std::lock_guard lock(mu_);
    return finished_;
  }
  void WaitFinished() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return finished_; });
  }

 private:
  void Run() {
    while (source_ && sink_ && !terminated_) {
      Bstr chunk;
      if (FAILED(source_->ReadCharacters(chunk.Receive())) || chunk.Length() == 0) break;
      if (FAILED(sink_->WriteCharacters(Bstr(tag_ + std::u16string(chunk.view())).Get()))) break;
    }
    SendDone();
    std::lock_guard lock(mu_);
    finished_ = true;
    cv_.notify_all();
  }
  void SendDone() {
    if (!done_sent_.exchange(true) && progress_) progress_->Done(1);
  }

  const std::u16string tag_;
  ComPtr<ITranslationSource> source_;
  ComPtr<ITranslationSink> sink_;
  ComPtr<ISimpleTranslationProgress> progress_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> done_sent_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  bool finished_ = false;
  std::thread worker_;
};

class FakeSpecification final
    : public ComObject<FakeSpecification, DispatchImpl<ITranslationEngineSpecification>> {
 public:
  FakeSpecification(std::u16string source, std::u16string target)
      : source_(std::move(source)), target_(std::move(target)) {}
  HRESULT get_FullName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_VersionIndependentFullName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_FamilyName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_MajorVersionName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_DetailedVersionInfo(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_LanguagePair(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_SourceLanguage(BSTR* value) override { return AnswerBstr(source_, value); }
  HRESULT get_TargetLanguage(BSTR* value) override { return AnswerBstr(target_, value); }
  HRESULT get_TranslationEngineProgID(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_PreferencesEditorProgID(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_DictionaryBrowserProgID(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_UserDictionaryEditorProgID(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_TMAEditorProgID(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_FuzzyMatchEditorProgID(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetRemoteTranslationEngine(IDispatch**) override { return E_NOTIMPL; }

 private:
  const std::u16string source_;
  const std::u16string target_;
};

class FakeEngine final : public ComObject<FakeEngine, DispatchImpl<ITranslationEngine3>> {
 public:
  FakeEngine(std::u16string tag, std::u16string source = u"ChineseS",
             std::u16string target = u"Japanese")
      : tag_(std::move(tag)), source_(std::move(source)), target_(std::move(target)) {}

  HRESULT start_result = S_OK;
  std::function<void()> on_start;  // runs at the start of StartTranslation
  std::atomic<int> starts{0};
  // The sink of the last start, and whether it took word information.
  ComPtr<IUnknown> last_sink;
  bool last_sink_fancy = false;

  // The run of the last start; null before one.
  ComPtr<FakeRun> last_run() {
    std::lock_guard lock(mu_);
    return last_run_;
  }

  HRESULT get_TranslationEngineSpecification(IDispatch** description) override {
    *description = MakeComObject<FakeSpecification>(source_, target_).Detach();
    return S_OK;
  }
  HRESULT ShallowClone(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_Preferences(IDispatch**) override { return E_NOTIMPL; }
  HRESULT put_Preferences(IDispatch* given) override {
    std::lock_guard lock(mu_);
    preferences_ = given;
    return S_OK;
  }
  // What put_Preferences was last given.
  ComPtr<IDispatch> preferences() {
    std::lock_guard lock(mu_);
    return preferences_;
  }
  HRESULT get_ErrorInterface(IDispatch**) override { return E_NOTIMPL; }
  HRESULT put_ErrorInterface(IDispatch*) override { return S_OK; }
  HRESULT GetDefaultPreferences(IDispatch**) override { return E_NOTIMPL; }
  HRESULT Translate(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT TranslateOneSentence(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress, IDispatch*,
                           IDispatch** background) override {
    ++starts;
    if (on_start) on_start();
    if (sink) {
      ComPtr<IDispatch>(sink).As(&last_sink);
      ComPtr<IFancyTranslationSink> fancy;
      last_sink_fancy = SUCCEEDED(ComPtr<IDispatch>(sink).As(&fancy));
    }
    if (FAILED(start_result)) return start_result;
    auto run = MakeComObject<FakeRun>(tag_, source, sink, progress);
    {
      std::lock_guard lock(mu_);
      last_run_ = run;
    }
    *background = run.Detach();
    return S_OK;
  }

 private:
  const std::u16string tag_;
  const std::u16string source_;
  const std::u16string target_;
  std::mutex mu_;
  ComPtr<FakeRun> last_run_;
  ComPtr<IDispatch> preferences_;
};

}  // namespace pellam::composite::testing
