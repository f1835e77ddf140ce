// JobRun: the translation of one job. It selects the item's engine and
// style, reserves the output, saves the style values it may change and
// applies the markup switches, opens and prepares the source, has the
// engine translate it request by request, writes the output, puts the
// style values back and reports the item's final state: translated,
// canceled (stopped, quit, or no output could be made) or failed, every
// failure with its line in the error log. A failed or stopped job leaves
// its output only when "CreatePartialOutputFileOnErrors" asks for it, and
// never after a write error.
//
// The engine run: a source of up to 128 KiB is loaded whole and goes as
// one request; a larger one's text window is refilled whenever fewer
// than 2048 characters remain after the position; the engine finds the
// sentence ends in what remains; a request ends on a sentence end (the
// last one held back while more text may follow), and once the rest of the
// input is loaded it goes whole, without a search; the next request's cut
// is found while the engine translates the current one, which is waited
// for in 100 ms steps, the window asked for stop and quit between steps;
// an engine process that leaves the bus fails the job at once. A short
// last request into a text output is one synchronous call instead (it ends
// within a step), as a client translates a text; when that call fails the
// request goes the asynchronous way.
//
// Workspace and TMX outputs collect the engine's sentences: a workspace
// is written in numbered parts within the part limits, a translation
// memory gets its header before the first request, its units after each
// request and its closing lines at the end (also when a partial output is
// kept). Parts written stay after a stop or failure only when partial
// outputs are wanted.
//
// The run's thread, a single-threaded apartment (the engine's callbacks
// are served while it waits). Not guaranteed: Office and PDF outputs (they
// fail with the importers' "cannot read").
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "batch/documents/app_doc.h"
#include "batch/documents/engine_choice.h"
#include "batch/documents/job.h"
#include "batch/documents/run_output.h"
#include "batch/documents/run_window.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::framework {
class TranslationEngineSuiteOwner;
}

namespace pellam::batch {

class RunProgress;
class SavedStyleValues;

class JobRun {
 public:
  enum class Result { kQuit = 1, kStop = 2, kGoOn = 3 };

  // `choice` outlives the object: the engine chosen by the jobs before,
  // updated when this job's is another; the error sink its engine object
  // holds.
  JobRun(RunWindow& window, framework::TranslationEngineSuiteOwner& engines, EngineChoice& choice,
         std::unique_ptr<Job> job);
  JobRun(const JobRun&) = delete;
  JobRun& operator=(const JobRun&) = delete;
  ~JobRun();

  // Exceptions leave only for an unsupported output kind (after the item
  // is marked canceled) and for failures of selecting the engine.
  Result Translate();

  // The job's source file; empty for a job without one.
  std::filesystem::path source_name() const;
  // What the engine has processed of the source so far; 0 outside the
  // engine run.
  long long processed() const;

 private:
  enum class Outcome { kTranslated, kStopped, kQuit, kFailed, kWriteFailed };

  Outcome TranslateSource(SavedStyleValues& style);
  void RunEngine();
  // The last request of a text output, if it is short, by one synchronous
  // call; false when it must go the asynchronous way.
  bool TranslateAtOnce(ITranslationEngine3& engine, const std::u16string& request,
                       ErrorLoggingAlerter& alerter);
  void AppendErrorText();
  // The link to a deferred list's source at the head of the output.
  void WriteSourceLink();
  void LogLine(std::u16string line);
  // Closes both documents; the output is removed unless `keep`. False when
  // a kept output could not be closed (it is removed, its line logged).
  bool Finish(bool keep);
  // The same after a stop: a kept output gets what is translated so far.
  bool FinishStopped(bool keep);
  // Deletes the workspace parts written.
  void RemoveParts();

  RunWindow& window_;
  framework::TranslationEngineSuiteOwner& engines_;
  EngineChoice& choice_;
  std::unique_ptr<Job> job_;
  std::unique_ptr<AppDoc> source_;
  std::unique_ptr<AppDoc> output_;
  std::filesystem::path output_path_;
  std::vector<std::filesystem::path> part_paths_;
  bool source_opened_ = false;
  bool engine_left_ = false;
  const RunProgress* progress_ = nullptr;  // set during the engine run
  std::unique_ptr<RunOutput> run_output_;  // while and after the engine runs
};

}  // namespace pellam::batch
