// Exporting a style whose user dictionary and example-sentence file hold
// 50 MB, against `cp` of the same two files into a folder, repetitions
// interleaved; the ratio line compares throughput (goal: at least 0.5 of
// cp's). Run it under scripts/sandbox: it registers the stand-in
// English-to-Japanese engine and writes the files into the sandbox's
// user-data folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "common/paths/user_data_paths.h"
#include "common/style/preferences_accessor.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/fs/atomic_file.h"
#include "platform/registry/reg_key.h"
#include "platform/storage/storage.h"
#include "styles/transfer/style_exporter.h"
#include "styles/transfer/style_importer.h"

namespace pellam::styles {
namespace {

namespace fs = std::filesystem;
constexpr char kPair[] = "English to Japanese";
constexpr std::size_t kUserBytes = 40u << 20;
constexpr std::size_t kTmaBytes = 10u << 20;

// Stands in for the user interface that an export may turn to. It picks no file and answers a
// clash with a default value, so no pass can stop to wait for a person; the target path is given
// to WriteStyleFile directly.
class NoQuestions final : public StyleTransferOwner {
  std::optional<fs::path> ChooseExportFile(std::string_view, std::u16string_view) override {
    return std::nullopt;
  }
  std::optional<fs::path> ChooseImportFile(std::string_view) override { return std::nullopt; }
  ClashAnswer AskClash(LONG, const fs::path&, std::u16string_view, NewNameRules*) override {
    return {};
  }
  void ShowTransferAlert(int, std::u16string_view) override {}
  std::u16string DisplayName(IDispatch*, std::u16string_view reference) override {
    return std::u16string(reference);
  }
  int ui_index() const override { return 0; }
};

// Held by a static, so the engine and the style stay referenced for the whole run.
struct Setup {
  ComPtr<IDispatch> engine;
  ComPtr<IDispatch> style;
  fs::path user, tma, out;
};

// Runs once, on the first call from either benchmark and before its timed loop, so none of this is
// measured. A failure to register or start the engine aborts the program, as there would be
// nothing to export.
const Setup& TheSetup() {
  static const Setup setup = [] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterEngineInterfaces();
    RegisterStorageIdl();
    // The server has to register itself before CLSIDFromProgID can find its ProgID below.
    if (std::system((std::string(PELLAM_BIN_DIR) + "/P21EJTranslationEngine -RegServer").c_str()) !=
        0) {
      std::abort();
    }
    if (auto key = RegKey::Create(HKEY_LOCAL_MACHINE, kProductInfoKey)) {
      (void)key->WriteString(u"UserPathRoot", u"PellamData\\");
    }
    Setup s;
    CLSID clsid{};
    ComPtr<ITranslationEngine3> engine;
    // Each step needs the result of the one before, and the chain stops at the first failure.
    if (FAILED(CLSIDFromProgID(u"P21EJTranslationEngine.TranslationEngine", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, ITranslationEngine3::kIid,
                                reinterpret_cast<void**>(engine.GetAddressOf()))) ||
        FAILED(engine->GetDefaultPreferences(s.style.GetAddressOf()))) {
      std::abort();
    }
    engine.As(&s.engine);
    // The two file entries carry the names of the files written below, so these must stay in step.
    // The builtin entry has no file here.
    PreferencesAccessor(s.style.Get())
        .SetDictionaryList({u"file:///Big.zduej", u"file:///Big.zdmej",
                            u"builtin://Halvorn E to J Dictionary.sdej"});
    const fs::path folder = *StyleImporter::DataFolderOf(kPair);
    s.user = folder / "USER" / "Big.zduej";
    s.tma = folder / "TMA" / "Big.zdmej";
    for (const auto& [path, size] : {std::pair{s.user, kUserBytes}, std::pair{s.tma, kTmaBytes}}) {
      fs::create_directories(path.parent_path());
      std::string bytes(size, '\0');
      // A fixed pattern, the same on every run, rather than 50 MB of zeros: bytes 0, 1 and 2 are
      // 0x00, 0xBB and 0x77.
      for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
      WriteFileAtomically(path, bytes);
    }
    s.out = fs::path(std::getenv("HOME")) / "bench-out";
    // Both sides write here. cp with two sources needs its target to be an existing folder.
    fs::create_directories(s.out);
    return s;
  }();
  return setup;
}

void Count(benchmark::State& state) {
  // Both sides are credited with the 52,428,800 source bytes, whatever size the exported file has,
  // so the throughput ratio is purely a ratio of times.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kUserBytes + kTmaBytes));
}

void BM_StyleExport_Ours(benchmark::State& state) {
  const Setup& s = TheSetup();
  NoQuestions owner;
  for (auto _ : state) {
    // The exporter is built anew on each pass, so its construction is timed too, and each pass
    // writes to the same path.
    StyleExporter(s.engine.Get(), kPair, "Big", s.style.Get(), owner)
        .WriteStyleFile(s.out / "Big.HNXEJ");
  }
  Count(state);
}

void BM_StyleExport_Cp(benchmark::State& state) {
  const Setup& s = TheSetup();
  // The quotes keep paths with spaces whole. The time includes starting the shell and cp.
  const std::string command =
      "cp '" + s.user.string() + "' '" + s.tma.string() + "' '" + s.out.string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  }
  Count(state);
}

void Configure(benchmark::internal::Benchmark* b) {
  // Real time is needed because cp works in a child process, whose CPU time this process's clock
  // would miss.
  b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime();
  pellam::bench::AddMinAndMax(b);
}

BENCHMARK(BM_StyleExport_Ours)->Apply(Configure);
BENCHMARK(BM_StyleExport_Cp)->Apply(Configure);

}  // namespace
}  // namespace pellam::styles

int main(int argc, char** argv) {
  return pellam::bench::RunInterleavedWithRatios(argc, argv, "_Ours", "_Cp", "cp");
}
