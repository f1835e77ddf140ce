// vantrel_run_files: runs files through the batch translator's job queue,
// as the program's Start does, against the engine servers registered on
// this bus, and prints each item's final state and the error log's lines.
// SIGINT asks the running job to stop, as the window's Stop button does.
//
//   vantrel_run_files --pair "<source> to <target>" [--style <display name>]
//                     [--output same|text|workspace|tmx] [--out-dir <folder>]
//                     [--progress] file...
//
// --pair, --style and --output may be given again between files: each file
// takes the settings in force where it is named, so one queue can mix pairs.
//
// Output lines: "progress <processed>/<total>" (with --progress), then per
// item "item <n> <state> <source>" and at the end "log: <line>" per line
// of the error log. Exit status 0 when every item was translated.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/documents/batch_texts.h"
#include "batch/documents/file_exceptions.h"
#include "batch/documents/headless_engine_owner.h"
#include "batch/documents/job_queue.h"
#include "batch/documents/source_kind.h"
#include "interfaces/engine_pairs.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"
#include "platform/storage/storage.h"
#include "platform/text/utf.h"

namespace {

using namespace pellam;
using namespace pellam::batch;

std::atomic<bool> g_stop{false};

void OnInterrupt(int) {
  g_stop = true;
}

struct Options {
  ItemSettings settings;  // those in force while the arguments are read
  std::filesystem::path out_dir;
  bool progress = false;
  std::vector<std::filesystem::path> files;
  std::vector<ItemSettings> file_settings;  // one per file
};

[[noreturn]] void Usage() {
  throw std::runtime_error(
      "usage: vantrel_run_files --pair <pair> [--style <name>] "
      "[--output same|text|workspace|tmx] [--out-dir <folder>] [--progress] file...");
}

Options ParseOptions(int argc, char** argv) {
  static const std::map<std::string, OutputFormatChoice> kOutputs = {
      {"same", OutputFormatChoice::kSameFormat},
      {"text", OutputFormatChoice::kText},
      {"workspace", OutputFormatChoice::kWorkspace},
      {"tmx", OutputFormatChoice::kTmx}};
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (argument == "--pair") {
      options.settings.language_pair = value();
    } else if (argument == "--style") {
      options.settings.style = value();
    } else if (argument == "--output") {
      const auto it = kOutputs.find(value());
      if (it == kOutputs.end()) Usage();
      options.settings.output = it->second;
    } else if (argument == "--out-dir") {
      options.out_dir = value();
    } else if (argument == "--progress") {
      options.progress = true;
    } else if (!argument.empty() && argument[0] != '-') {
      if (options.settings.language_pair.empty()) Usage();
      options.files.emplace_back(argument);
      options.file_settings.push_back(options.settings);
    } else {
      Usage();
    }
  }
  if (options.files.empty()) Usage();
  return options;
}

// The main window as the run sees it: each item has its file's settings;
// states and progress are printed.
class ConsoleWindow final : public RunWindow {
 public:
  ConsoleWindow(std::vector<ItemSettings> settings, bool progress)
      : settings_(std::move(settings)), progress_(progress) {}

  ItemSettings GetItemSettings(int item_id) override {
    return settings_.at(static_cast<std::size_t>(item_id));
  }
  void MarkItem(int item_id, ItemState state) override { states_[item_id] = state; }
  void ReportProgress(long long processed, long long total) override {
    if (progress_) std::cout << "progress " << processed << "/" << total << std::endl;
  }
  bool IsStopRequested() override { return g_stop; }
  bool IsQuitRequested() override { return false; }
  void ClearStopRequest() override { g_stop = false; }
  ErrorLog& error_log() override { return log_; }

  ItemState state(int item_id) const {
    const auto it = states_.find(item_id);
    return it == states_.end() ? ItemState::kCanceled : it->second;
  }

 private:
  std::vector<ItemSettings> settings_;
  bool progress_;
  std::map<int, ItemState> states_;
  ErrorLog log_;
};

const char* StateName(ItemState state) {
  switch (state) {
    case ItemState::kTranslating:
      return "translating";
    case ItemState::kTranslated:
      return "translated";
    case ItemState::kCanceled:
      return "canceled";
    case ItemState::kFailed:
      return "failed";
  }
  return "?";
}

// Runs the queue; the exit status.
int RunFiles(int argc, char** argv) {
  try {
    const Options options = ParseOptions(argc, argv);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    RegisterEngineInterfaces();
    RegisterStorageIdl();  // style records cross to the engine as streams
    // The run's thread is a single-threaded apartment: the engine's
    // callbacks are served while a job waits.
    ThrowIfFailed(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));

    ConsoleWindow window(options.file_settings, options.progress);
    HeadlessEngineOwner engines([](const framework::AlertRequest& alert) {
      std::cerr << "vantrel_run_files: alert " << alert.id << " " << ToUtf8(alert.insert0) << "\n";
    });
    engines.set_silent_errors(true);
    JobQueue queue(window, engines, CurrentKindRules({}));
    for (std::size_t i = 0; i < options.files.size(); ++i) {
      std::filesystem::path output;
      if (!options.out_dir.empty()) output = options.out_dir / options.files[i].filename();
      queue.AddFileJob(static_cast<int>(i), options.files[i], output, "", false);
    }
    while (queue.IsBusy()) {
      try {
        queue.Run();
      } catch (const FileException& e) {
        std::cerr << "vantrel_run_files: " << DescribeFileError(e.info) << "\n";
      } catch (const HresultException& e) {
        std::cerr << "vantrel_run_files: failure 0x" << std::hex << e.hr() << std::dec << "\n";
      } catch (...) {
        // The job that met it is off the queue; the others still run.
        std::cerr << "vantrel_run_files: a job failed before its run began\n";
      }
    }
    bool all_translated = true;
    for (std::size_t i = 0; i < options.files.size(); ++i) {
      const ItemState state = window.state(static_cast<int>(i));
      all_translated = all_translated && state == ItemState::kTranslated;
      std::cout << "item " << i << " " << StateName(state) << " " << options.files[i].string()
                << "\n";
    }
    for (const std::u16string& line : window.error_log().lines())
      std::cout << "log: " << ToUtf8(line) << "\n";
    std::cout.flush();
    CoUninitialize();
    return all_translated ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "vantrel_run_files: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return RunFiles(argc, argv);
}
