// TranslationJob: one background translation request and its run. It holds
// the client's objects for the worker thread, runs the plain sentence loop
// (or, under an HTML or SGML style, the markup chain), and is told to stop
// from other threads. The worker thread and the BackgroundTranslation
// object share it; it holds one server lock, so the server outlives a
// worker that finishes after its object is gone.
// Work runs on the worker thread only; RequestStop, characters_consumed and
// running may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/server/server_lock.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"

namespace pellam::engine {

class CxXSGMLTranslationChainHelper;

// The strings of a translation context: empty for null or an object that is
// not an IStringArrayTranslationContext. A failing call raises.
std::vector<std::u16string> ReadContextStrings(IDispatch* context);

class TranslationJob {
 public:
  // Keeps one reference to each object it is given (preferences as given,
  // the others as the interface they are used through; an object without
  // that interface is not kept). Raises HresultException(E_INVALIDARG)
  // when the preferences, the source or the sink is missing.
  TranslationJob(IDispatch* preferences, IDispatch* source, IDispatch* sink, IDispatch* progress,
                 IDispatch* error_interface, IDispatch* start_context);
  TranslationJob(const TranslationJob&) = delete;
  TranslationJob& operator=(const TranslationJob&) = delete;

  // Why the request's markup scheme cannot be found, as
  // CxXSGMLTranslationChainHelper::MissingScheme gives it (reported to the
  // error interface); empty when nothing is missing. Raises what reading
  // the style raises.
  [[nodiscard]] std::u16string MissingMarkupScheme() const;

  // The worker thread's whole life: runs the translation in the
  // multithreaded apartment, reports a failure or a stop to the error
  // interface, calls Done(1) on the progress object and lets go of the
  // client's objects. After a call to the client timed out
  // (RPC_E_TIMEOUT), it neither reports nor calls Done: it lets go at once.
  void Work() noexcept;

  // Asks the run to stop: the plain loop after the sentence it is on, a
  // markup chain at its next token. Does not wait.
  void RequestStop() noexcept;
  [[nodiscard]] bool running() const noexcept { return running_; }
  // Source characters the plain loop has taken so far; 0 on the markup road.
  [[nodiscard]] int32_t characters_consumed() const noexcept { return consumed_; }

 private:
  // Translates the whole request; raises on failure.
  void Run();
  // Each writes to `sink`, which stands in for the client's.
  void RunPlain(IDispatch* sink);
  void RunMarkup(IDispatch* sink);

  ServerLock lock_;
  ComPtr<IDispatch> preferences_;
  ComPtr<IDispatch> source_;
  ComPtr<IDispatch> sink_;
  ComPtr<ISimpleTranslationProgress> progress_;
  ComPtr<IDispatch> error_interface_;
  ComPtr<IDispatch> start_context_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{true};
  std::atomic<int32_t> consumed_{0};
  // The running markup chain's owner, published only while it is fully
  // alive, so that a stop request never reaches one being built or
  // destroyed.
  std::mutex markup_lock_;
  CxXSGMLTranslationChainHelper* markup_ = nullptr;
};

}  // namespace pellam::engine
