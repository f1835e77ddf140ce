// JobQueue: the jobs waiting to be translated, first in, first out, and the
// loop that runs them one after the other, each through a JobRun. Adding a
// job to an idle queue empties the error log first.
//
// The run's thread only. Jobs added while a job runs (the run serves the
// window's events while it waits) are run by the same loop. Not
// guaranteed: a job's outcome beyond its item state and its log lines.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "batch/documents/engine_choice.h"
#include "batch/documents/job.h"
#include "batch/documents/run_window.h"
#include "batch/documents/source_kind.h"

namespace pellam::framework {
class TranslationEngineSuiteOwner;
}

namespace pellam::batch {

class JobRun;

class JobQueue {
 public:
  // What Run returns.
  enum class Result { kQuit = 1, kStop = 2, kDone = 3 };

  JobQueue(RunWindow& window, framework::TranslationEngineSuiteOwner& engines, KindRules rules);
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;
  ~JobQueue();

  // `output`: where the output goes (its folder and name), empty for next
  // to the source; `code_page`: decimal text, "" to detect it.
  void AddFileJob(int item_id, std::filesystem::path source, std::filesystem::path output,
                  std::string code_page, bool folder_mode);
  // Text translated into `output` (which must outlive the run).
  void AddTextJob(int item_id, std::u16string text, std::u16string* output);
  // Text dropped on the window, translated into a "DropTxt" file; its kind
  // follows `extension` (without its dot; empty for text). The first form
  // takes text in the ANSI code page (UTF-8).
  void AddDroppedTextJob(int item_id, std::string_view ansi_text, std::string extension);
  void AddDroppedTextJob(int item_id, std::u16string text, std::string extension);

  // Runs until no job waits, or the user stops (the rest is dropped) or
  // quits. An exception out of a job leaves the later jobs queued. The
  // engine chosen for a pair serves the later jobs of that pair, in this run
  // and the next ones.
  Result Run();
  // The owner's current engine as the jobs see it: its description is read
  // again only when the owner holds another engine. Raises what choosing
  // the engine raises.
  const EngineChoice& CurrentEngine();
  // Waiting jobs, plus one while a job runs.
  std::size_t Count() const { return jobs_.size() + (running_ ? 1 : 0); }
  bool IsBusy() const { return running_ || !jobs_.empty(); }
  void Clear() { jobs_.clear(); }
  // The running job's source file; empty between jobs and for text jobs.
  std::filesystem::path GetRunningSourceName() const;
  // What the running job's engine has processed so far; 0 between runs.
  long long GetRunningProgress() const;

 private:
  void Add(std::unique_ptr<Job> job);

  RunWindow& window_;
  framework::TranslationEngineSuiteOwner& engines_;
  KindRules rules_;
  EngineChoice choice_;
  std::deque<std::unique_ptr<Job>> jobs_;
  bool running_ = false;
  const JobRun* running_run_ = nullptr;  // set while Run runs a job
};

}  // namespace pellam::batch
