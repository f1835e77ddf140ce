// BackgroundTranslation: a running composite translation as the client holds
// it. Each start operation (one per object) hands the request to a
// CompositeTranslationJob and returns at once; the client watches Running,
// may Terminate, and learns of the end through its progress object's one
// Done. Releasing the object terminates the run and waits for its worker;
// the engines' runs are kept until then.
// Members may be called from any thread. Holds one server lock.
#pragma once

#include <memory>
#include <mutex>

#include "common/server/server_lock.h"
#include "composite/composite_translation_job.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"

namespace pellam::composite {

class BackgroundTranslation final
    : public ComObject<BackgroundTranslation, DispatchImpl<IBackgroundTranslation2>,
                       SupportErrorInfoFor<IBackgroundTranslation2>> {
 public:
  // Either engine may be null: a run then fails when it needs that engine.
  BackgroundTranslation(ComPtr<IDispatch> input_engine, ComPtr<IDispatch> output_engine);
  ~BackgroundTranslation() override;

  HRESULT Terminate() override;
  // -1 before a start, 0 afterwards.
  HRESULT get_Progress(INT* progress) override;
  // 1 while the worker runs.
  HRESULT get_Running(LONG* running) override;
  // A missing preferences object, source or sink fails the run, not the
  // start. E_UNEXPECTED for a second start; E_INVALIDARG when no worker can
  // start.
  HRESULT Start(IDispatch* preferences, IDispatch* source, IDispatch* sink, IDispatch* progress,
                IDispatch* error_interface, IDispatch* start_context) override;
  HRESULT get_TranslationContextResult(IDispatch** context) override;

  // As Start, and the pivot sentences of a part-of-speech-setting source go
  // to `intermediate_sink`.
  HRESULT StartWithIntermediate(IDispatch* preferences, IDispatch* source, IDispatch* sink,
                                IDispatch* intermediate_sink, IDispatch* progress,
                                IDispatch* error_interface, IDispatch* start_context);
  // As Start, except that a part-of-speech-setting source is translated by
  // the output engine alone.
  HRESULT StartOnlyIntermediate(IDispatch* preferences, IDispatch* source, IDispatch* sink,
                                IDispatch* progress, IDispatch* error_interface,
                                IDispatch* start_context);

  // Waits for the run's worker to end: the failure that ended the run (as
  // reported to the client's error object), or S_OK, also before a start.
  // One caller at a time.
  HRESULT WaitForOutcome();

 private:
  HRESULT StartJob(CompositeTranslationRequest request);

  const ServerLock server_lock_;
  const ComPtr<IDispatch> input_engine_;
  const ComPtr<IDispatch> output_engine_;
  mutable std::mutex mu_;  // guards job_
  std::unique_ptr<CompositeTranslationJob> job_;
};

}  // namespace pellam::composite
