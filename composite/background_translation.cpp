/*
 * Gives a client control over one CompositeTranslationJob. The three start members pack their
 * arguments into a request and meet in StartJob, which creates the job; the other members find it
 * through job_, read under mu_. job_ is set at most once and emptied only by the destructor, so
 * calls that may take long fetch the pointer under the lock and use it after letting go.
 */
#include "composite/background_translation.h"

#include "platform/com/com_guard.h"

namespace pellam::composite {

BackgroundTranslation::BackgroundTranslation(ComPtr<IDispatch> input_engine,
                                             ComPtr<IDispatch> output_engine)
    : input_engine_(std::move(input_engine)), output_engine_(std::move(output_engine)) {}

BackgroundTranslation::~BackgroundTranslation() {
  std::unique_ptr<CompositeTranslationJob> job;
  {
    std::lock_guard lock(mu_);
    // Taken out under the lock but destroyed after it, so that the wait for the worker does not
    // hold mu_.
    job = std::move(job_);
  }
  job.reset();  // terminates the run and waits for its worker
}

HRESULT BackgroundTranslation::Terminate() {
  CompositeTranslationJob* job = nullptr;
  {
    std::lock_guard lock(mu_);
    job = job_.get();
  }
  // The job lives until the last release, which cannot come during a call;
  // the engines are told outside the lock.
  if (job) job->Terminate();
  // Before a start there is nothing to end, and that counts as success too.
  return S_OK;
}

HRESULT BackgroundTranslation::get_Progress(INT* progress) {
  if (!progress) return E_POINTER;
  std::lock_guard lock(mu_);
  *progress = job_ ? 0 : -1;
  return S_OK;
}

HRESULT BackgroundTranslation::get_Running(LONG* running) {
  if (!running) return E_POINTER;
  // The job is kept after its run ends, so a finished run answers 0 here while get_Progress also
  // stays at 0 and does not return to -1.
  std::lock_guard lock(mu_);
  *running = job_ && job_->running() ? 1 : 0;
  return S_OK;
}

HRESULT BackgroundTranslation::Start(IDispatch* preferences, IDispatch* source, IDispatch* sink,
                                     IDispatch* progress, IDispatch* error_interface,
                                     IDispatch* start_context) {
  // Filled by position: the null is the place of the intermediate sink, and the last value is true
  // only for StartOnlyIntermediate.
  return StartJob(
      {preferences, source, sink, nullptr, progress, error_interface, start_context, false});
}

HRESULT BackgroundTranslation::StartWithIntermediate(IDispatch* preferences, IDispatch* source,
                                                     IDispatch* sink, IDispatch* intermediate_sink,
                                                     IDispatch* progress,
                                                     IDispatch* error_interface,
                                                     IDispatch* start_context) {
  return StartJob({preferences, source, sink, intermediate_sink, progress, error_interface,
                   start_context, false});
}

HRESULT BackgroundTranslation::StartOnlyIntermediate(IDispatch* preferences, IDispatch* source,
                                                     IDispatch* sink, IDispatch* progress,
                                                     IDispatch* error_interface,
                                                     IDispatch* start_context) {
  return StartJob(
      {preferences, source, sink, nullptr, progress, error_interface, start_context, true});
}

HRESULT BackgroundTranslation::StartJob(CompositeTranslationRequest request) {
  return GuardComCall(E_INVALIDARG, [&] {
    std::lock_guard lock(mu_);
    // Since job_ stays set after the run ends or is terminated, a second start is refused then as
    // well; a new run needs a new object.
    if (job_) return E_UNEXPECTED;
    // If the constructor throws, job_ is still null, so a failed start does not use up the
    // object's one start.
    job_ = std::make_unique<CompositeTranslationJob>(input_engine_, output_engine_,
                                                     std::move(request));
    return S_OK;
  });
}

HRESULT BackgroundTranslation::WaitForOutcome() {
  CompositeTranslationJob* job = nullptr;
  {
    std::lock_guard lock(mu_);
    job = job_.get();
  }
  // The wait happens without mu_; holding it would block Terminate and get_Running until the run
  // was over.
  return job ? job->Outcome() : S_OK;
}

HRESULT BackgroundTranslation::get_TranslationContextResult(IDispatch** context) {
  if (!context) return E_POINTER;
  *context = nullptr;
  // No context is produced: the client gets null with success, before, during and after a run.
  return S_OK;
}

}  // namespace pellam::composite
