// The translation roads through the engine server program, each beside its
// floor and its anchor in one run:
// - BM_MarkupRoadServer: three chapters of the Debian reference manual
//   (package debian-reference-en, 683 KB of HTML) translated by the server
//   under a client's style with "HTML" set and only the system dictionary,
//   as a client program does it: engine by ProgID, this process's source,
//   sink, progress and style;
// - BM_DefaultRoadServer/en, /ja: the same chapters in English and in
//   Japanese under a fresh installation's default style (example sentences,
//   user dictionary, learning folder) with "HTML" set, written to a fancy
//   sink, as pellam-demo --html does;
// - the floors (BM_MarkupRoadFloor, BM_DefaultRoadFloor/en, /ja): what the
//   road cannot do without, replayed in this process: the very calls the
//   road made into the engine and script libraries and the example search
//   (recorded once per run through the libraries' call trace, see
//   standins/common/sdk_trace.h), and the markup tokenizer over the pages;
// - BM_MarkupRoadEngine: the floor's library calls alone;
// - BM_MarkupRoadAnchor/en, /ja: `apertium-deshtml | apertium-rehtml` on
//   the pages;
// - BM_PlainRoadServer: about 700 KB of Japanese text (the lines holding
//   Japanese of the manual's Japanese pages, debian-reference-ja) through
//   the server with a client's plain style, and BM_PlainRoadFloor its
//   library calls replayed.
// Throughput counts the UTF-8 bytes of the input. Per iteration, the server
// roads count the server's CPU ("server_cpu_ms"), the libraries' CPU inside
// it ("engine_cpu_ms", from the call trace), the search server's CPU
// ("search_cpu_ms"), the sentences handed to the engine library
// ("engine_calls") and the server's peak resident memory above its idle
// size per input character: all of it ("server_peak_bytes_per_char", which
// counts the pages of the mapped dictionaries the run reads in) and its own
// anonymous memory ("server_peak_anon_bytes_per_char"); the floors count
// their CPU and replayed calls, the anchor its processes' CPU ("cpu_ms").
// Runs on the session bus it is given; scripts/bench-roads starts a private
// one with PELLAM_ENGINE_TRACE_DIR set, without which the trace-based
// counters and the floors are missing.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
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
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/sys/event.h"
#include "platform/sys/handle.h"
#include "platform/text/utf.h"
#include "standins/tmsearch/example_sentence_search.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;

const fs::path kManual = "/usr/share/debian-reference";
const std::string kServer = std::string(PELLAM_BIN_DIR) + "/P21JCtTranslationEngine";
const std::string kSearchServer = std::string(PELLAM_BIN_DIR) + "/P21MultiTMASearch";
constexpr char16_t kProgId[] = u"P21JCtTranslationEngine.TranslationEngine";
constexpr char16_t kExamplePair[] = u"Japanese to ChineseT";
constexpr std::size_t kJapaneseBytes = 700 * 1024;

// The engine library's file, whose trace counts the sentences translated.
constexpr std::string_view kEngineLibrary = "libJpnSChSDK.so";
constexpr std::string_view kToTraditionalLibrary = "libSChTChSDK.so";
constexpr std::string_view kToSimplifiedLibrary = "libTChSChSDK.so";

enum class Style { kSystemDictionary, kDefault };
enum class Sink { kPlain, kFancy };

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

// The first three chapters of the manual in `language` ("en", "ja").
const Input& Pages(const std::string& language) {
  static std::map<std::string, Input> pages;
  auto [at, added] = pages.try_emplace(language);
  if (added) {
    for (const char* chapter : {"ch01", "ch02", "ch03"}) {
      at->second.utf8 += ReadFile(kManual / (std::string(chapter) + "." + language + ".html"));
    }
    at->second.text = Utf8ToUtf16(at->second.utf8, BadUnits::kReplace).value_or(u"");
    at->second.sentences = Sentences(WithoutTags(at->second.text));
  }
  return at->second;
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

// The style a client hands the engine: only the system dictionary, or the
// engine's default style as a fresh installation stores it.
ComPtr<testing::FakePreferences> ClientStyle(Style kind, bool html) {
  auto style = MakeComObject<testing::FakePreferences>();
  if (kind == Style::kSystemDictionary) {
    style->values[u"Dictionary_0"] = u"file:///System.sdjct";
    style->values[u"UseLearningFolder"] = u"";
  } else {
    const EngineProfile& profile = JCtEngineProfile();
    for (std::size_t i = 0; i < profile.default_dictionaries.size(); ++i) {
      style->values[u"Dictionary_" + ToUtf16(std::to_string(i))] =
          std::u16string(profile.default_dictionaries[i]);
    }
    for (const StyleValue& value : profile.default_values) {
      style->values[std::u16string(value.name)] = std::u16string(value.value);
    }
  }
  style->values[u"HTML"] = html ? u"1" : u"0";
  style->values[u"SGML"] = u"0";
  return style;
}

// A fancy sink that keeps the translated text, as pellam-demo's does.
class FancyMemorySink final
    : public ComObject<FancyMemorySink, DispatchImpl<IFancyTranslationSink>> {
 public:
  HRESULT WriteSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                        VARIANT, VARIANT, LONG, BSTR text) override {
    text_ += BstrView(text);
    return S_OK;
  }
  std::u16string TakeText() { return std::move(text_); }

 private:
  std::u16string text_;
};

// ---- the libraries' call trace ----

std::int64_t MonotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

fs::path TraceFolder() {
  const char* folder = std::getenv("PELLAM_ENGINE_TRACE_DIR");
  return folder != nullptr && folder[0] == '/' ? fs::path(folder) : fs::path();
}

// What one process's traced calls did between two instants, per library
// file: the calls' CPU, and their texts in order.
struct TracedCalls {
  std::int64_t cpu_ns = 0;
  std::map<std::string, std::vector<std::u16string>, std::less<>> texts;

  std::size_t Count(std::string_view library) const {
    auto at = texts.find(library);
    return at == texts.end() ? 0 : at->second.size();
  }
};

std::u16string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[++i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return ToUtf16(out);
}

TracedCalls ReadTraces(pid_t process, std::int64_t from_ns, std::int64_t to_ns) {
  TracedCalls calls;
  const fs::path folder = TraceFolder();
  std::error_code error;
  if (folder.empty()) return calls;
  const std::string suffix = "-" + std::to_string(process) + ".trace";
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(suffix)) continue;
    std::vector<std::u16string>& texts = calls.texts[name.substr(0, name.size() - suffix.size())];
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::int64_t begin = 0, cpu = 0;
      fields >> begin >> cpu;
      if (begin < from_ns || begin > to_ns) continue;
      calls.cpu_ns += cpu;
      const std::size_t tab = line.find('\t', line.find('\t') + 1);
      if (tab != std::string::npos) texts.push_back(Unescaped(std::string_view(line).substr(tab + 1)));
    }
  }
  return calls;
}

// ---- processes ----

// User and system CPU of a process so far, in ns; -1 when it cannot be read.
std::int64_t ProcessCpuNs(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return (utime + stime) * (1'000'000'000 / ::sysconf(_SC_CLK_TCK));
}

std::int64_t SelfCpuNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::int64_t ChildrenCpuNs() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  auto ns = [](const timeval& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_usec * 1000;
  };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// The process serving a program's bus name on this run's bus, or 0.
pid_t ServerProcess(const std::string& program) {
  return ComTransport::Get().bus().NameOwnerProcess(BusNameForProgram(program));
}

// Waits for the program's server to give up its name and `process` to end,
// so that its trace is written and the next benchmark starts its own.
void WaitForServerEnd(const std::string& program, pid_t process) {
  const std::string name = BusNameForProgram(program);
  for (int i = 0; i < 1000; ++i) {
    const bool named = !ComTransport::Get().bus().NameOwner(name).empty();
    const bool alive = process != 0 && (::kill(process, 0) == 0 || errno != ESRCH);
    if (!named && !alive) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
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

// The most anonymous resident memory (the process's own, without the mapped
// dictionary files it pages in) a process holds while this object lives,
// sampled every 2 ms.
class AnonymousPeak {
 public:
  explicit AnonymousPeak(pid_t process)
      : sampler_([this, process](std::stop_token stop) {
          while (!stop.stop_requested()) {
            peak_ = std::max<std::int64_t>(peak_, StatusBytes(process, "RssAnon"));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  std::int64_t Stop() {
    sampler_.request_stop();
    sampler_.join();
    return peak_;
  }

 private:
  std::int64_t peak_ = -1;
  std::jthread sampler_;
};

// ---- the server road ----

// The engine of a server registered beside this program; null when the
// server could not be registered or started.
ComPtr<ITranslationEngine3> StartEngine() {
  static const bool joined = [] {
    RegisterEngineInterfaces();
    return SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) &&
           std::system((kServer + " -RegServer").c_str()) == 0 &&
           std::system((kSearchServer + " -RegServer").c_str()) == 0;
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

// Runs `text` through the server road of `engine`; false when it failed.
bool TranslateThrough(ITranslationEngine3* engine, const std::u16string& text, Sink kind) {
  auto source = MakeComObject<MemoryTranslationSource>(text);
  auto plain = MakeComObject<MemoryTranslationSink>();
  auto fancy = MakeComObject<FancyMemorySink>();
  IDispatch* sink = kind == Sink::kFancy ? static_cast<IDispatch*>(fancy.Get())
                                         : static_cast<IDispatch*>(plain.Get());
  auto progress = MakeComObject<TranslationEngineProgress>();
  UniqueHandle done(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  progress->SetEvent(done.get());
  ComPtr<IDispatch> background;
  if (FAILED(engine->StartTranslation(static_cast<ITranslationSource*>(source.Get()), sink,
                                      static_cast<ISimpleTranslationProgress*>(progress.Get()),
                                      nullptr, background.GetAddressOf())) ||
      FAILED(WaitForCallbackFrom(engine, done.get(), INFINITE))) {
    return false;
  }
  benchmark::DoNotOptimize(plain->TakeText());
  benchmark::DoNotOptimize(fancy->TakeText());
  return true;
}

// What one server run measured: per iteration, the server's, the libraries'
// and the search server's CPU, and the calls the libraries and the search
// saw; the peak memory per input character (negative when unknown).
struct ServerRun {
  int iterations = 0;
  std::int64_t server_cpu_ns = -1;
  std::int64_t search_cpu_ns = -1;
  TracedCalls engine;  // the server's library calls
  TracedCalls search;  // the search server's searches
  double peak_bytes_per_char = -1;
  double peak_anonymous_bytes_per_char = -1;
};

// Starts a server, hands it the style, warms it up on the first sentence,
// then runs the input through it `iterations` times (or while `state` asks,
// when given), and measures that part. An error message, or empty.
std::string RunServer(const Input& input, Style style, bool html, Sink sink,
                      benchmark::State* state, ServerRun& run) {
  if (input.utf8.empty()) return "install debian-reference-en and debian-reference-ja";
  pid_t server = 0, search = 0;
  std::string error;
  {
    ComPtr<ITranslationEngine3> engine = StartEngine();
    if (!engine) return "the engine server did not start (no session bus?)";
    auto preferences = ClientStyle(style, html);
    if (FAILED(engine->put_Preferences(preferences.Get()))) return "the engine refused the style";
    const std::u16string warm_up = input.sentences.empty() ? u"" : input.sentences.front();
    if (!TranslateThrough(engine.Get(), warm_up, sink)) return "the translation failed";
    server = ServerProcess(kServer);
    search = ServerProcess(kSearchServer);
    const std::int64_t idle = server != 0 ? StatusBytes(server, "VmRSS") : -1;
    const std::int64_t idle_anonymous = server != 0 ? StatusBytes(server, "RssAnon") : -1;
    const bool measured = idle >= 0 && ResetPeak(server);
    AnonymousPeak anonymous(server);
    const std::int64_t server_cpu = server != 0 ? ProcessCpuNs(server) : -1;
    const std::int64_t search_cpu = search != 0 ? ProcessCpuNs(search) : -1;
    const std::int64_t from = MonotonicNs();
    auto once = [&] {
      ++run.iterations;
      if (!TranslateThrough(engine.Get(), input.text, sink)) error = "the translation failed";
      return error.empty();
    };
    if (state != nullptr) {
      for (auto _ : *state) {
        if (!once()) break;
      }
    } else {
      once();
    }
    const std::int64_t to = MonotonicNs();
    if (server_cpu >= 0) run.server_cpu_ns = ProcessCpuNs(server) - server_cpu;
    if (search_cpu >= 0) run.search_cpu_ns = ProcessCpuNs(search) - search_cpu;
    const std::int64_t peak = measured ? StatusBytes(server, "VmHWM") : -1;
    const std::int64_t peak_anonymous = anonymous.Stop();
    const double characters = static_cast<double>(input.text.size());
    if (peak >= 0) run.peak_bytes_per_char = static_cast<double>(peak - idle) / characters;
    if (peak_anonymous >= 0 && idle_anonymous >= 0) {
      run.peak_anonymous_bytes_per_char =
          static_cast<double>(peak_anonymous - idle_anonymous) / characters;
    }
    engine.reset();
    WaitForServerEnd(kServer, server);
    WaitForServerEnd(kSearchServer, search);
    run.engine = ReadTraces(server, from, to);
    if (search != 0) run.search = ReadTraces(search, from, to);
  }
  return error;
}

// ---- the floor: the road's library calls replayed in this process ----

// The calls one iteration of a road made, recorded once per run.
struct Recording {
  std::vector<std::u16string> sentences;        // to the engine library
  std::vector<std::u16string> to_traditional;   // to the script libraries
  std::vector<std::u16string> to_simplified;
  std::vector<std::u16string> searches;         // to the example search
  std::string error;
};

const Recording& Recorded(const Input& input, Style style, bool html, Sink sink) {
  static std::map<std::tuple<const Input*, Style, bool, Sink>, Recording> recordings;
  auto [at, added] = recordings.try_emplace({&input, style, html, sink});
  Recording& recording = at->second;
  if (!added) return recording;
  if (TraceFolder().empty()) {
    recording.error = "set PELLAM_ENGINE_TRACE_DIR (scripts/bench-roads does) for the floors";
    return recording;
  }
  ServerRun run;
  recording.error = RunServer(input, style, html, sink, nullptr, run);
  auto take = [](TracedCalls& calls, std::string_view library) {
    auto found = calls.texts.find(library);
    return found == calls.texts.end() ? std::vector<std::u16string>() : std::move(found->second);
  };
  recording.sentences = take(run.engine, kEngineLibrary);
  recording.to_traditional = take(run.engine, kToTraditionalLibrary);
  recording.to_simplified = take(run.engine, kToSimplifiedLibrary);
  for (auto& [library, texts] : run.search.texts) {
    recording.searches.insert(recording.searches.end(), texts.begin(), texts.end());
  }
  return recording;
}

void UseScratchHome() {
  static const bool done = [] {
    if (std::getenv("PELLAM_HOME") != nullptr) return true;
    const fs::path home = fs::temp_directory_path() / "pellam-roads-bench";
    fs::create_directories(home);
    return setenv("PELLAM_HOME", home.c_str(), 1) == 0;
  }();
  (void)done;
}

// The stand-in engine and script converters opened for a style, called
// directly: no lock, no style reads, no bus; and the example search the
// default style asks for, on the file the server starts from.
class BareEngine {
 public:
  explicit BareEngine(Style style) {
    UseScratchHome();
    objects_.wrapper = std::make_unique<CxXEngineWrapper>(JCtEngineProfile(), PELLAM_BIN_DIR);
    objects_.to_traditional = std::make_unique<CxXConverterEngine>(
        CxXConverterEngine::kSimplifiedToTraditional, PELLAM_BIN_DIR);
    objects_.to_simplified = std::make_unique<CxXConverterEngine>(
        CxXConverterEngine::kTraditionalToSimplified, PELLAM_BIN_DIR);
    style_ = CxXEngineLock::ReadStyle(ClientStyle(style, false).Get());
    OpenMainEngineAndConverters().open(objects_, kKey, style_);
    int32_t opened = 0;
    search_.Open(ToUtf16(std::string(PELLAM_BIN_DIR) + "/_PELLAMUSER.zdmjct"), &opened);
  }
  ~BareEngine() { OpenMainEngineAndConverters().close(objects_, kKey, style_); }

  // The recorded calls, each once, in the order of their kinds.
  void Replay(const Recording& calls) {
    for (const std::u16string& sentence : calls.sentences) {
      std::u16string raw;
      WordAlignments words;
      (void)objects_.wrapper->TranslateWithWordData(kKey, sentence, raw, u"", words);
      benchmark::DoNotOptimize(raw);
    }
    for (const std::u16string& text : calls.to_traditional) {
      benchmark::DoNotOptimize(objects_.to_traditional->ConvertSentence(kKey, text, false));
    }
    for (const std::u16string& text : calls.to_simplified) {
      benchmark::DoNotOptimize(objects_.to_simplified->ConvertSentence(kKey, text, false));
    }
    for (const std::u16string& sentence : calls.searches) {
      std::u16string found;
      int32_t score = -1;
      (void)search_.Search(kExamplePair, sentence, u"", &found, &score);
      benchmark::DoNotOptimize(found);
    }
  }

 private:
  static constexpr uint32_t kKey = 1;
  EngineObjects objects_;
  CxXEngineLock::Style style_;
  standins::ExampleSentenceSearch search_;
};

void Tokenize(const Input& input, chain::SGMLMarkupTags& tags) {
  chain::TokenAllocator allocator;
  chain::TokenTextStore store;
  chain::StringTokenSource source(input.text, &allocator, &store, 4096);
  chain::SGMLTokenizer tokenizer(&source, &tags, &allocator, &store);
  while (chain::TypeOf(tokenizer.Produce()) != chain::token_type::kEOF) {
  }
}

// The floor of a road: its recorded calls replayed and, for markup, the
// tokenizer over the input.
void RunFloor(benchmark::State& state, const Input& input, Style style, bool html, Sink sink,
              bool tokenize) {
  const Recording& calls = Recorded(input, style, html, sink);
  if (!calls.error.empty()) {
    state.SkipWithError(calls.error.c_str());
    return;
  }
  BareEngine engine(style);
  chain::SGMLMarkupTags tags;
  if (tokenize) chain::MarkupSchemeLoader().Load(tags, "builtin://HTMLMarkup", nullptr, nullptr);
  const std::int64_t cpu = SelfCpuNs();
  for (auto _ : state) {
    engine.Replay(calls);
    if (tokenize) Tokenize(input, tags);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = static_cast<double>(SelfCpuNs() - cpu) / 1e6 / iterations;
  state.counters["engine_calls"] = static_cast<double>(calls.sentences.size());
  state.counters["searches"] = static_cast<double>(calls.searches.size());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.utf8.size()));
}

void RunServerRoad(benchmark::State& state, const Input& input, Style style, bool html,
                   Sink sink) {
  ServerRun run;
  const std::string error = RunServer(input, style, html, sink, &state, run);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  const double iterations = std::max(run.iterations, 1);
  if (run.server_cpu_ns >= 0) state.counters["server_cpu_ms"] = run.server_cpu_ns / 1e6 / iterations;
  if (run.search_cpu_ns >= 0) state.counters["search_cpu_ms"] = run.search_cpu_ns / 1e6 / iterations;
  if (!TraceFolder().empty()) {
    state.counters["engine_cpu_ms"] = static_cast<double>(run.engine.cpu_ns) / 1e6 / iterations;
    state.counters["engine_calls"] = run.engine.Count(kEngineLibrary) / iterations;
    std::size_t searches = 0;
    for (const auto& [library, texts] : run.search.texts) searches += texts.size();
    state.counters["searches"] = searches / iterations;
  }
  if (run.peak_bytes_per_char >= 0) {
    state.counters["server_peak_bytes_per_char"] = run.peak_bytes_per_char;
  }
  if (run.peak_anonymous_bytes_per_char >= 0) {
    state.counters["server_peak_anon_bytes_per_char"] = run.peak_anonymous_bytes_per_char;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.utf8.size()));
}

void RunAnchor(benchmark::State& state, const Input& pages) {
  if (pages.utf8.empty() || std::system("command -v apertium-deshtml >/dev/null 2>&1") != 0) {
    state.SkipWithError("install apertium and debian-reference-en");
    return;
  }
  const fs::path input = fs::temp_directory_path() / "pellam-roads-bench.html";
  std::ofstream(input, std::ios::binary) << pages.utf8;
  const std::string command = "apertium-deshtml < '" + input.string() + "' | apertium-rehtml";
  const std::int64_t cpu = ChildrenCpuNs();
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
  state.counters["cpu_ms"] =
      static_cast<double>(ChildrenCpuNs() - cpu) / 1e6 / static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pages.utf8.size()));
}

const char* Language(const benchmark::State& state) {
  return state.range(0) == 0 ? "en" : "ja";
}

void BM_MarkupRoadServer(benchmark::State& state) {
  RunServerRoad(state, Pages("en"), Style::kSystemDictionary, true, Sink::kPlain);
}

void BM_MarkupRoadFloor(benchmark::State& state) {
  RunFloor(state, Pages("en"), Style::kSystemDictionary, true, Sink::kPlain, true);
}

void BM_MarkupRoadEngine(benchmark::State& state) {
  RunFloor(state, Pages("en"), Style::kSystemDictionary, true, Sink::kPlain, false);
}

void BM_MarkupRoadAnchor(benchmark::State& state) {
  RunAnchor(state, Pages(Language(state)));
}

void BM_DefaultRoadServer(benchmark::State& state) {
  RunServerRoad(state, Pages(Language(state)), Style::kDefault, true, Sink::kFancy);
}

void BM_DefaultRoadFloor(benchmark::State& state) {
  RunFloor(state, Pages(Language(state)), Style::kDefault, true, Sink::kFancy, true);
}

void BM_PlainRoadServer(benchmark::State& state) {
  RunServerRoad(state, JapaneseText(), Style::kSystemDictionary, false, Sink::kPlain);
}

void BM_PlainRoadFloor(benchmark::State& state) {
  RunFloor(state, JapaneseText(), Style::kSystemDictionary, false, Sink::kPlain, false);
}

// Arguments 0 and 1: the English and the Japanese chapters.
BENCHMARK(BM_MarkupRoadServer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkupRoadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkupRoadEngine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkupRoadAnchor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DefaultRoadServer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DefaultRoadFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRoadServer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRoadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pellam::engine
