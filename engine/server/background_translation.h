// BackgroundTranslation: one running translation request. Start hands the
// request to the server's translation workers (TranslationWorkers) and
// returns at once; the client
// watches Running and Progress, may Terminate, and learns of the end
// through its progress object's Done. Releasing the object stops the
// translation after the sentence it is on and waits for it to end, except
// when the last release comes from a worker (a client releasing inside Done
// or another callback): the job then finishes on its own, still holding the
// server lock.
// Members may be called from any thread. One job per object: a second Start
// is refused.
#pragma once

#include <future>
#include <memory>
#include <mutex>

#include "common/server/server_lock.h"
#include "engine/server/translation_job.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"

namespace pellam::engine {

class BackgroundTranslation final
    : public ComObject<BackgroundTranslation, DispatchImpl<IBackgroundTranslation2>,
                       SupportErrorInfoFor<IBackgroundTranslation2>> {
 public:
  BackgroundTranslation() = default;
  ~BackgroundTranslation() override;

  HRESULT Terminate() override;
  HRESULT get_Progress(INT* progress) override;
  HRESULT get_Running(LONG* running) override;
  // E_INVALIDARG (with a description) when the preferences, the source or
  // the sink is missing; RPC_E_SERVERCALL_RETRYLATER (with a description)
  // when the calling process has as many translations waiting or running as
  // it may (kMaxJobsPerClient); E_OUTOFMEMORY when no worker can start;
  // E_UNEXPECTED when a translation was started already;
  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) with the loader's description
  // when a markup style's scheme cannot be found
  // (TranslationJob::MissingMarkupScheme); nothing is written then.
  HRESULT Start(IDispatch* preferences, IDispatch* source, IDispatch* sink, IDispatch* progress,
                IDispatch* error_interface, IDispatch* start_context) override;
  HRESULT get_TranslationContextResult(IDispatch** context) override;

 private:
  std::shared_ptr<TranslationJob> Job() const;

  ServerLock lock_;
  mutable std::mutex mu_;  // guards the two members below
  std::shared_ptr<TranslationJob> job_;
  std::shared_future<void> finished_;  // ready once the job has run
};

}  // namespace pellam::engine
