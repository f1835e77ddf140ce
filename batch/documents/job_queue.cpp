/*
 * Holds waiting jobs in a deque and translates them one at a time from the front. The Add methods
 * wrap their input in a job object and append it, and Run moves each job into a JobRun on its own
 * stack. The progress getters read that JobRun through a pointer that is set only while it
 * translates.
 */
#include "batch/documents/job_queue.h"

#include "batch/documents/file_job.h"
#include "batch/documents/job_run.h"
#include "batch/documents/memory_buffer_job.h"
#include "platform/text/utf.h"

namespace pellam::batch {

JobQueue::JobQueue(RunWindow& window, framework::TranslationEngineSuiteOwner& engines,
                   KindRules rules)
    : window_(window), engines_(engines), rules_(std::move(rules)) {}

JobQueue::~JobQueue() = default;

void JobQueue::Add(std::unique_ptr<Job> job) {
  // Tested before the push, since afterwards the queue would always count as busy and the log
  // would never be cleared.
  if (!IsBusy()) window_.error_log().Clear();
  jobs_.push_back(std::move(job));
}

void JobQueue::AddFileJob(int item_id, std::filesystem::path source, std::filesystem::path output,
                          std::string code_page, bool folder_mode) {
  Add(std::make_unique<FileJob>(item_id, std::move(source), std::move(output), std::move(code_page),
                                folder_mode, rules_));
}

void JobQueue::AddTextJob(int item_id, std::u16string text, std::u16string* output) {
  Add(std::make_unique<MemoryBufferJob>(item_id, std::move(text), "", output, rules_));
}

void JobQueue::AddDroppedTextJob(int item_id, std::string_view ansi_text, std::string extension) {
  AddDroppedTextJob(item_id, ToUtf16(ansi_text), std::move(extension));
}

void JobQueue::AddDroppedTextJob(int item_id, std::u16string text, std::string extension) {
  Add(std::make_unique<MemoryBufferJob>(item_id, std::move(text), extension, nullptr, rules_));
}

std::filesystem::path JobQueue::GetRunningSourceName() const {
  return running_run_ != nullptr ? running_run_->source_name() : std::filesystem::path();
}

long long JobQueue::GetRunningProgress() const {
  return running_run_ != nullptr ? running_run_->processed() : 0;
}

// The same cached choice is handed to each JobRun by reference, so a run and this call update one
// record.
const EngineChoice& JobQueue::CurrentEngine() {
  return UpdateEngineChoice(engines_, choice_);
}

JobQueue::Result JobQueue::Run() {
  while (!jobs_.empty()) {
    JobRun run(window_, engines_, choice_, std::move(jobs_.front()));
    // The job leaves the deque before it runs, so Clear during the run drops only waiting jobs.
    // With three queued, Count stays 3: two waiting plus the running one.
    jobs_.pop_front();
    running_ = true;
    running_run_ = &run;
    JobRun::Result result;
    try {
      result = run.Translate();
    } catch (...) {
      // The run is a local of this loop, so the pointer must be reset before the exception
      // destroys it.
      running_ = false;
      running_run_ = nullptr;
      throw;
    }
    running_ = false;
    running_run_ = nullptr;
    if (result == JobRun::Result::kQuit || result == JobRun::Result::kStop) {
      Clear();
      return result == JobRun::Result::kQuit ? Result::kQuit : Result::kStop;
    }
  }
  return Result::kDone;
}

}  // namespace pellam::batch
