// Adding a folder of 10,000 files to the batch translator's file list (the
// folder read, each file's kind and size, rows showing pair, style, output
// format, state and size) against a bare QTreeWidget filled with the same
// six columns from the same folder read, side by side in one run, the
// repetitions interleaved. Rows are counted as the rate's bytes, so the
// ratio line's "MB/s" reads as million rows per second; the goal is a ratio
// of at least 1/3 (the list at most three times the bare fill). Run it
// under scripts/sandbox (the list reads the program's preferences).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "batch/app/file_list.h"
#include "batch/documents/headless_engine_owner.h"
#include "bench/support/ratio_reporter.h"

namespace {

namespace fs = std::filesystem;
using pellam::batch::FileList;

constexpr int kFiles = 10000;
constexpr char kPair[] = "Japanese to English";
constexpr char kStyle[] = "一般";

const fs::path& Folder() {
  static const fs::path folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    fs::path path = fs::path(tmp ? tmp : "/tmp") / "file_list_bench";
    fs::remove_all(path);
    fs::create_directories(path / "sub");
    for (int i = 0; i < kFiles; ++i) {
      const char* ext = i % 3 == 0 ? ".html" : ".txt";
      std::ofstream(path / (i % 10 == 0 ? "sub" : "") / ("file" + std::to_string(i) + ext))
          << "今日は良い天気です。";
    }
    return path;
  }();
  return folder;
}

pellam::batch::HeadlessEngineOwner& Engines() {
  static pellam::batch::HeadlessEngineOwner engines;
  return engines;
}

void BM_AddFolder_list(benchmark::State& state) {
  const fs::path& folder = Folder();
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<FileList>(Engines(), FileList::Sources{});
    state.ResumeTiming();
    list->AddFiles(FileList::FilesOfFolder(folder), kPair, kStyle);
    state.PauseTiming();
    if (list->topLevelItemCount() != kFiles) state.SkipWithError("rows missing");
    list.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFiles);
}

void BM_AddFolder_bare(benchmark::State& state) {
  const fs::path& folder = Folder();
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<QTreeWidget>();
    tree->setColumnCount(6);
    tree->setUniformRowHeights(true);
    state.ResumeTiming();
    QList<QTreeWidgetItem*> rows;
    for (const fs::path& path : FileList::FilesOfFolder(folder)) {
      std::error_code error;
      const auto size = fs::file_size(path, error);
      auto* row = new QTreeWidgetItem;
      row->setText(0, QString::fromStdString(path.filename().string()));
      row->setText(1, QStringLiteral("Japanese to English"));
      row->setText(2, QString::fromUtf8(kStyle));
      row->setText(3, QStringLiteral("Same"));
      row->setText(4, QStringLiteral("Unprocessed"));
      row->setText(5, QString::number(size) + QStringLiteral(" Byte"));
      rows.push_back(row);
    }
    tree->addTopLevelItems(rows);
    tree->scrollToItem(rows.back());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFiles);
}

BENCHMARK(BM_AddFolder_list)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->Apply(pellam::bench::AddMinAndMax);
BENCHMARK(BM_AddFolder_bare)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->Apply(pellam::bench::AddMinAndMax);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return pellam::bench::RunInterleavedWithRatios(argc, argv, "_list", "_bare", "bare QTreeWidget");
}
