/*
 * Runs one TranslationJob on the shared workers on behalf of a COM object. Start checks the job,
 * posts it and only then stores it, so a Start that failed can be tried again. The other members
 * take a copy of the job pointer and use it outside the lock. The posted work shares ownership of
 * the job, which can therefore outlive this object.
 */
#include "engine/server/background_translation.h"

#include <future>
#include <string>
#include <system_error>

#include "engine/server/translation_workers.h"
#include "platform/base/hresult_exception.h"
#include "platform/base/win_error.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/com_transport.h"

namespace pellam::engine {

BackgroundTranslation::~BackgroundTranslation() {
  // Read without the lock, since nobody else holds a reference by now. Start sets finished_ before
  // job_, so a job here means there is a valid future to wait on.
  if (!job_) return;
  job_->RequestStop();
  // A worker never waits for a job: its own would wait for ever, and
  // another's may be queued behind busy workers (which may wait for their
  // helpers).
  if (!TranslationWorkers().OnWorker() && !TranslationHelpers().OnWorker()) finished_.wait();
}

std::shared_ptr<TranslationJob> BackgroundTranslation::Job() const {
  std::lock_guard lock(mu_);
  return job_;
}

HRESULT BackgroundTranslation::Start(IDispatch* preferences, IDispatch* source, IDispatch* sink,
                                     IDispatch* progress, IDispatch* error_interface,
                                     IDispatch* start_context) {
  // Held for the whole of Start, so two calls at once cannot both post a job; readers of Running
  // and Progress wait meanwhile.
  std::lock_guard lock(mu_);
  if (job_) {
    return ReportError(E_UNEXPECTED, u"This translation was started already.",
                       IID_IBackgroundTranslation2);
  }
  std::shared_ptr<TranslationJob> job;
  try {
    job = std::make_shared<TranslationJob>(preferences, source, sink, progress, error_interface,
                                           start_context);
  } catch (const HresultException& e) {
    if (e.hr() != E_INVALIDARG) return e.hr();
    return ReportError(E_INVALIDARG,
                       u"A translation needs a translation style, a source and a sink.",
                       IID_IBackgroundTranslation2);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // A markup request whose scheme cannot be found fails before anything is
  // written.
  try {
    // The returned text is both the sign that a scheme is missing and the description the client
    // gets.
    if (const std::u16string missing = job->MissingMarkupScheme(); !missing.empty())
      return ReportError(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), missing,
                         IID_IBackgroundTranslation2);
  } catch (const HresultException& e) {
    return e.hr();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  try {
    // A promise cannot be copied, so the posted work holds it through a shared pointer, which also
    // keeps it alive after Start returns.
    auto finished = std::make_shared<std::promise<void>>();
    auto finished_future = finished->get_future().share();
    if (!TranslationJobs::Shared().Post(CallingProcess(), [job, finished] {
          job->Work();
          finished->set_value();
        })) {
      return ReportError(RPC_E_SERVERCALL_RETRYLATER,
                         u"This program has as many translations running or waiting here as "
                         u"it may have; start another once one has ended.",
                         IID_IBackgroundTranslation2);
    }
    finished_ = std::move(finished_future);
  } catch (const std::system_error&) {
    return ReportError(E_OUTOFMEMORY, u"The translation's worker thread could not be started.",
                       IID_IBackgroundTranslation2);
  }
  job_ = std::move(job);
  return S_OK;
}

HRESULT BackgroundTranslation::Terminate() {
  // Only asks for the stop and returns without waiting; before Start there is nothing to stop and
  // the answer is still S_OK.
  if (auto job = Job()) job->RequestStop();
  return S_OK;
}

HRESULT BackgroundTranslation::get_Progress(INT* progress) {
  if (!progress) return E_POINTER;
  // Without a job the progress is -1, which tells "not started" from a job that has consumed 0
  // characters.
  const auto job = Job();
  *progress = job ? job->characters_consumed() : -1;
  return S_OK;
}

HRESULT BackgroundTranslation::get_Running(LONG* running) {
  if (!running) return E_POINTER;
  const auto job = Job();
  *running = job && job->running() ? 1 : 0;
  return S_OK;
}

HRESULT BackgroundTranslation::get_TranslationContextResult(IDispatch** context) {
  if (!context) return E_POINTER;
  *context = nullptr;
  return S_OK;
}

}  // namespace pellam::engine
