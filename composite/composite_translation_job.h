// CompositeTranslationJob: one run of a composite translation on a worker
// thread of its own. The input engine reads the client's source through a
// source splitter and writes into a splitter sink; the output engine reads
// that sink and writes through a fix-up sink to the client's sink. With a
// part-of-speech-setting source the client's intermediate sink receives the
// pivot sentences; with such a source and `only_intermediate` the output
// engine alone translates the client's source.
//
// The client's progress gets exactly one Done per run, whatever happens:
// the output engine's Done and the worker's own pass one gate (the output
// engine's progress object). A failure (an engine missing or lacking the
// engine interface, a failing start, an engine process that leaves the bus)
// is reported to the client's error object (severity 3: code 13 with the
// HRESULT, 15 for want of memory, 9999 otherwise), ends the engine runs
// already started and then sends Done(1). Both engines are checked before
// either is started, so a missing engine starts nothing.
//
// Threading: Terminate and running() from any thread; the destructor
// terminates the run and waits for the worker (never call it on the
// worker). Terminate does not wait: the run ends when the output engine,
// terminated, reports Done.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "composite/splitter_progress.h"
#include "composite/splitter_sink.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"

namespace pellam::composite {

// What the client handed to a start operation.
struct CompositeTranslationRequest {
  ComPtr<IDispatch> preferences;
  ComPtr<IDispatch> source;
  ComPtr<IDispatch> sink;
  ComPtr<IDispatch> intermediate_sink;
  ComPtr<IDispatch> progress;
  ComPtr<IDispatch> error_interface;
  ComPtr<IDispatch> start_context;  // held only
  bool only_intermediate = false;
};

class CompositeTranslationJob {
 public:
  // Starts the worker. Either engine may be null (the run then fails).
  // Raises CreateEventException, or E_INVALIDARG when no thread can start.
  CompositeTranslationJob(ComPtr<IDispatch> input_engine, ComPtr<IDispatch> output_engine,
                          CompositeTranslationRequest request);
  ~CompositeTranslationJob();
  CompositeTranslationJob(const CompositeTranslationJob&) = delete;
  CompositeTranslationJob& operator=(const CompositeTranslationJob&) = delete;

  void Terminate();
  bool running() const { return running_.load(); }
  // Waits for the worker to end: the run's failure, or S_OK. One caller at a
  // time, never the worker.
  HRESULT Outcome();

 private:
  void ThreadMain();
  void ReadMarkupPreferences();
  void ChainEngines();
  // Starts `engine` and keeps its run in `slot`; raises the start's failure.
  void StartEngine(IDispatch* engine, IDispatch* source, IDispatch* sink, IDispatch* progress,
                   ComPtr<IBackgroundTranslation2>& slot);
  // Waits for the output engine's Done; raises RPC_E_DISCONNECTED when an
  // engine's process leaves the bus first.
  void WaitForOutputEngine();
  // After a failure: no reader waits for the input any more, and the runs
  // already started are told to stop.
  void EndRuns() noexcept;

  const ComPtr<IDispatch> input_engine_;
  const ComPtr<IDispatch> output_engine_;
  CompositeTranslationRequest request_;  // released by the worker at its end
  const ComPtr<SplitterProgress> gate_;
  bool markup_ = false;

  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{true};
  HRESULT failure_ = S_OK;  // written by the worker before it ends
  std::mutex mu_;           // guards the three members below
  ComPtr<SplitterSink> splitter_sink_;
  ComPtr<IBackgroundTranslation2> input_run_;
  ComPtr<IBackgroundTranslation2> output_run_;

  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace pellam::composite
