// The two translation roads through the engine server program, each beside
// its floor and its anchor in one run:
// - BM_MarkupRoadServer: three chapters of the Debian reference manual
//   (package debian-reference-en, 683 KB of HTML) translated by the server
//   under a client's style with "HTML" set, as a client program does it:
//   engine by ProgID, this process's source, sink, progress and style;
// - BM_MarkupRoadFloor: what the road cannot do without on the same pages:
//   the stand-in engine alone over the pages' sentences (their text cut by
//   the sentence rule), the markup tokenizer alone over the pages, and one
//   script conversion per sentence;
// - BM_MarkupRoadEngine: the floor's engine part alone, what the road's cost
//   beyond the engine is counted from;
// - BM_MarkupRoadAnchor: `apertium-deshtml | apertium-rehtml` on the pages;
// - BM_PlainRoadServer: about 700 KB of Japanese text (the lines holding
//   Japanese of the manual's Japanese pages, debian-reference-ja) through
//   the server with a client's plain style;
// - BM_PlainRoadFloor: the engine alone over that text's sentences with one
//   script conversion per sentence.
// Throughput counts the UTF-8 bytes of the input; the server roads also
// count the server process's peak resident memory above its idle size per
// input character ("server_peak_bytes_per_char"). Runs on the session bus
// it is given (scripts/bench-roads starts a private one).
#include <benchmark/benchmark.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "common/client/memory_translation_sink.h"
#include "common/client/memory_translation_source.h"
#include "common/client/translation_engine_progress.h"
#include "common/testing/fake_preferences.h"
#include "engine/chain/eof_exception.h"
#include "engine/chain/input_char_stream_from_string.h"
#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "engine/chain/markup/string_token_source.h"
#include "engine/chain/sentence_grabber.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/variants/engine_profile.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/sys/event.h"
#include "platform/sys/handle.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;

const fs::path kManual = "/usr/share/debian-reference";
const std::string kServer = std::string(PELLAM_BIN_DIR) + "/P21JCtTranslationEngine";
constexpr char16_t kProgId[] = u"P21JCtTranslationEngine.TranslationEngine";
constexpr std::size_t kJapaneseBytes = 700 * 1024;

struct Input {
  std::string utf8;
  std::u16string text;
  std::vector<std::u16string> sentences;  // the text cut by the sentence rule
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::u16string WithoutTags(std::u16string_view html) {
  std::u16string text;
  bool in_tag = false;
  for (const char16_t u : html) {
    if (u == u'<') in_tag = true;
    if (!in_tag) text += u;
    if (u == u'>') in_tag = false;
  }
  return text;
}

std::vector<std::u16string> Sentences(std::u16string text) {
  std::vector<std::u16string> sentences;
  chain::SentenceLexer::InputCharStreamFromString stream(std::move(text));
  chain::SentenceGrabber grabber;
  try {
    for (;;) {
      std::u16string sentence = grabber.GrabNextSentence(stream);
      if (sentence.empty()) break;
      sentences.push_back(std::move(sentence));
    }
  } catch (const chain::SentenceLexer::EOFException&) {
  }
  return sentences;
}

const Input& Pages() {
  static const Input pages = [] {
    Input loaded;
    for (const char* name : {"ch01.en.html", "ch02.en.html", "ch03.en.html"}) {
      loaded.utf8 += ReadFile(kManual / name);
    }
    loaded.text = Utf8ToUtf16(loaded.utf8, BadUnits::kReplace).value_or(u"");
    loaded.sentences = Sentences(WithoutTags(loaded.text));
    return loaded;
  }();
  return pages;
}

bool HasJapanese(std::u16string_view line) {
  return std::any_of(line.begin(), line.end(), [](char16_t u) {
    return (u >= 0x3040 && u <= 0x30ff) || (u >= 0x4e00 && u <= 0x9fff);
  });
}

const Input& JapaneseText() {
  static const Input japanese = [] {
    Input loaded;
    std::vector<fs::path> paths;
    if (fs::is_directory(kManual)) {
      for (const auto& entry : fs::directory_iterator(kManual)) {
        if (entry.path().filename().string().ends_with(".ja.html")) paths.push_back(entry.path());
      }
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
      const std::u16string text =
          WithoutTags(Utf8ToUtf16(ReadFile(path), BadUnits::kReplace).value_or(u""));
      std::size_t begin = 0;
      while (begin < text.size() && loaded.utf8.size() < kJapaneseBytes) {
        std::size_t end = text.find(u'\n', begin);
        end = end == std::u16string::npos ? text.size() : end + 1;
        const std::u16string_view line(text.data() + begin, end - begin);
        if (HasJapanese(line)) {
          loaded.text += line;
          loaded.utf8 += ToUtf8(line);
        }
        begin = end;
      }
    }
    loaded.sentences = Sentences(loaded.text);
    return loaded;
  }();
  return japanese;
}

ComPtr<testing::FakePreferences> ClientStyle(bool html) {
  auto style = MakeComObject<testing::FakePreferences>();
  style->values[u"Dictionary_0"] = u"file:///System.sdjct";
  style->values[u"UseLearningFolder"] = u"";
  style->values[u"HTML"] = html ? u"1" : u"0";
  style->values[u"SGML"] = u"0";
  return style;
}

// The engine of a server registered beside this program; null when the
// server could not be registered or started.
ComPtr<ITranslationEngine3> StartEngine() {
  static const bool joined = [] {
    RegisterEngineInterfaces();
    return SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) &&
           std::system((kServer + " -RegServer").c_str()) == 0;
  }();
  if (!joined) return nullptr;
  CLSID clsid{};
  ComPtr<ITranslationEngine3> engine;
  if (FAILED(CLSIDFromProgID(kProgId, &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ITranslationEngine3,
                              reinterpret_cast<void**>(engine.GetAddressOf())))) {
    return nullptr;
  }
  return engine;
}

// Lets the server end before the next benchmark starts its own.
void WaitForServerEnd() {
  const std::string name = BusNameForProgram(kServer);
  for (int i = 0; i < 500 && !ComTransport::Get().bus().NameOwner(name).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The running engine server of this build, or 0 when none is found.
pid_t ServerProcess() {
  std::error_code error;
  const fs::path server = fs::weakly_canonical(kServer, error);
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    if (fs::read_symlink(entry.path() / "exe", unreadable) == server)
      return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

// A size line ("VmRSS", "VmHWM") of a process's status, in bytes; -1 when
// it cannot be read.
std::int64_t StatusBytes(pid_t process, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return std::stoll(line.substr(field.size() + 1)) * 1024;
  }
  return -1;
}

// Starts the process's peak resident size over at its current size.
bool ResetPeak(pid_t process) {
  std::ofstream clear("/proc/" + std::to_string(process) + "/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// Runs `text` through the server road of `engine`; false when it failed.
bool TranslateThrough(ITranslationEngine3* engine, const std::u16string& text) {
  auto source = MakeComObject<MemoryTranslationSource>(text);
  auto sink = MakeComObject<MemoryTranslationSink>();
  auto progress = MakeComObject<TranslationEngineProgress>();
  UniqueHandle done(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  progress->SetEvent(done.get());
  ComPtr<IDispatch> background;
  if (FAILED(engine->StartTranslation(static_cast<ITranslationSource*>(source.Get()),
                                      static_cast<ITranslationSink*>(sink.Get()),
                                      static_cast<ISimpleTranslationProgress*>(progress.Get()),
                                      nullptr, background.GetAddressOf())) ||
      FAILED(WaitForCallbackFrom(engine, done.get(), INFINITE))) {
    return false;
  }
  benchmark::DoNotOptimize(sink->TakeText());
  return true;
}

// The counter "server_peak_bytes_per_char": the most resident memory the
// server process held during the runs above what it held idle after a
// warm-up translation of the first sentence, per input character.
void RunServerRoad(benchmark::State& state, const Input& input, bool html) {
  if (input.utf8.empty()) {
    state.SkipWithError("install debian-reference-en and debian-reference-ja for the pages");
    return;
  }
  {
    ComPtr<ITranslationEngine3> engine = StartEngine();
    if (!engine) {
      state.SkipWithError("the engine server did not start (no session bus?)");
      return;
    }
    auto style = ClientStyle(html);
    if (FAILED(engine->put_Preferences(style.Get()))) {
      state.SkipWithError("the engine refused the style");
      return;
    }
    const std::u16string warm_up = input.sentences.empty() ? u"" : input.sentences.front();
    if (!TranslateThrough(engine.Get(), warm_up)) {
      state.SkipWithError("the translation failed");
      return;
    }
    const pid_t server = ServerProcess();
    const std::int64_t idle = server != 0 ? StatusBytes(server, "VmRSS") : -1;
    const bool measured = idle >= 0 && ResetPeak(server);
    for (auto _ : state) {
      if (!TranslateThrough(engine.Get(), input.text)) {
        state.SkipWithError("the translation failed");
        return;
      }
    }
    const std::int64_t peak = measured ? StatusBytes(server, "VmHWM") : -1;
    if (peak >= 0) {
      state.counters["server_peak_bytes_per_char"] =
          static_cast<double>(peak - idle) / static_cast<double>(input.text.size());
    }
  }
  WaitForServerEnd();
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.utf8.size()));
}

// The stand-in engine and script converters opened for the benchmark's style,
// called directly: no lock, no style reads, no bus.
class BareEngine {
 public:
  BareEngine() {
    objects_.wrapper = std::make_unique<CxXEngineWrapper>(JCtEngineProfile(), PELLAM_BIN_DIR);
    objects_.to_traditional = std::make_unique<CxXConverterEngine>(
        CxXConverterEngine::kSimplifiedToTraditional, PELLAM_BIN_DIR);
    objects_.to_simplified = std::make_unique<CxXConverterEngine>(
        CxXConverterEngine::kTraditionalToSimplified, PELLAM_BIN_DIR);
    style_ = CxXEngineLock::ReadStyle(ClientStyle(false).Get());
    OpenMainEngineAndConverters().open(objects_, kKey, style_);
  }
  ~BareEngine() { OpenMainEngineAndConverters().close(objects_, kKey, style_); }

  // The engine's translation of each sentence, converted to Traditional
  // script in one library call.
  void TranslateAll(const std::vector<std::u16string>& sentences) {
    for (const std::u16string& sentence : sentences) {
      std::u16string raw;
      WordAlignments words;
      (void)objects_.wrapper->TranslateWithWordData(kKey, sentence, raw, u"", words);
      benchmark::DoNotOptimize(objects_.to_traditional->ConvertSentence(kKey, raw, false));
    }
  }

 private:
  static constexpr uint32_t kKey = 1;
  EngineObjects objects_;
  CxXEngineLock::Style style_;
};

void UseScratchHome() {
  static const bool done = [] {
    if (std::getenv("PELLAM_HOME") != nullptr) return true;
    const fs::path home = fs::temp_directory_path() / "pellam-roads-bench";
    fs::create_directories(home);
    return setenv("PELLAM_HOME", home.c_str(), 1) == 0;
  }();
  (void)done;
}

void BM_MarkupRoadServer(benchmark::State& state) {
  RunServerRoad(state, Pages(), true);
}

void BM_MarkupRoadFloor(benchmark::State& state) {
  UseScratchHome();
  const Input& pages = Pages();
  if (pages.utf8.empty()) {
    state.SkipWithError("install debian-reference-en for the pages");
    return;
  }
  BareEngine engine;
  chain::SGMLMarkupTags tags;
  chain::MarkupSchemeLoader().Load(tags, "builtin://HTMLMarkup", nullptr, nullptr);
  for (auto _ : state) {
    engine.TranslateAll(pages.sentences);
    chain::TokenAllocator allocator;
    chain::TokenTextStore store;
    chain::StringTokenSource source(pages.text, &allocator, &store, 4096);
    chain::SGMLTokenizer tokenizer(&source, &tags, &allocator, &store);
    while (chain::TypeOf(tokenizer.Produce()) != chain::token_type::kEOF) {
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pages.utf8.size()));
  state.counters["sentences"] = static_cast<double>(pages.sentences.size());
}

// The engine alone over the sentences of `input` (one script conversion each).
void RunEngineAlone(benchmark::State& state, const Input& input, const char* missing) {
  UseScratchHome();
  if (input.utf8.empty()) {
    state.SkipWithError(missing);
    return;
  }
  BareEngine engine;
  for (auto _ : state) engine.TranslateAll(input.sentences);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.utf8.size()));
  state.counters["sentences"] = static_cast<double>(input.sentences.size());
}

void BM_MarkupRoadEngine(benchmark::State& state) {
  RunEngineAlone(state, Pages(), "install debian-reference-en for the pages");
}

void BM_MarkupRoadAnchor(benchmark::State& state) {
  const Input& pages = Pages();
  if (pages.utf8.empty() || std::system("command -v apertium-deshtml >/dev/null 2>&1") != 0) {
    state.SkipWithError("install apertium and debian-reference-en");
    return;
  }
  const fs::path input = fs::temp_directory_path() / "pellam-roads-bench.html";
  std::ofstream(input, std::ios::binary) << pages.utf8;
  const std::string command = "apertium-deshtml < '" + input.string() + "' | apertium-rehtml";
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[1 << 16];
    std::size_t read = 0;
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) read += n;
    if (::pclose(pipe) != 0 || read == 0) {
      state.SkipWithError("the apertium pipeline failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pages.utf8.size()));
}

void BM_PlainRoadServer(benchmark::State& state) {
  RunServerRoad(state, JapaneseText(), false);
}

void BM_PlainRoadFloor(benchmark::State& state) {
  RunEngineAlone(state, JapaneseText(), "install debian-reference-ja for the text");
}

BENCHMARK(BM_MarkupRoadServer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkupRoadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkupRoadEngine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkupRoadAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRoadServer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRoadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pellam::engine
