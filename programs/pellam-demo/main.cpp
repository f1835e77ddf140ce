// pellam-demo: translates a Japanese text into Traditional Chinese through
// the Japanese to Traditional Chinese engine server, or a text through the
// engine chosen, as the suite's client programs do: it registers the server
// programs beside it, creates the engine (the bus starts the server), and
// starts a background translation whose source, sink and progress objects
// live here. The server cuts the text into sentences, translates each
// (example sentences first, then the stand-in engine library) and calls
// back with every sentence.
//
//   pellam-demo [--html] [--engine PAIR] [file]
//     file           a UTF-8 text; without one, a built-in sample
//     --html         the text is HTML: the style's "HTML" option is set, and
//                    the markup is carried through the translation
//     --engine PAIR  the engine: the ProgID of an engine server, the language
//                    pair of an installed one ("ChineseS to Japanese"), or a
//                    pair the composite engine offers ("ChineseS to
//                    ChineseT"); "Japanese to ChineseT" by default
//
// Exit status: 0 on success, 1 on any failure (the reason goes to the
// standard error stream), an engine that nothing names among them.
#include <sys/wait.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "batch/documents/newline_conversion.h"
#include "common/client/memory_translation_source.h"
#include "common/client/translation_engine_progress.h"
#include "common/paths/user_data_paths.h"
#include "framework/engines/engine_specification.h"
#include "framework/engines/translation_engine_locator.h"
#include "engine/chain/words/word_alignment_arrays.h"
#include "interfaces/composite_engine.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/variant.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/sys/event.h"
#include "platform/sys/handle.h"
#include "platform/text/utf.h"

namespace {

using namespace pellam;

constexpr char kSample[] =
    "私は学生です。今日は天気がいいです。\n"
    "日本語を勉強します。友達と映画を見ました！\n"
    "今日はいい天気ですね。\n";
constexpr char kHtmlSample[] =
    "<HTML><HEAD><TITLE>学校</TITLE></HEAD>\n"
    "<BODY><P>私たちの<EM>学校</EM>。</P>\n<P>日本語を勉強します。<CODE>x &lt; y</CODE></P>\n"
    "<IMG src=\"school.png\" alt=\"私たちの学校\"></BODY></HTML>\n";
constexpr char kCompositeServer[] = "P21CompoTransEngine";
constexpr char16_t kCompositeLocator[] = u"P21CompositeTranslationEngine.CompositeEngineLocator";

// The text without the line ends and blanks around it, for display.
std::string Shown(std::u16string_view text) {
  const auto first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string_view::npos) return {};
  const auto last = text.find_last_not_of(u" \t\r\n");
  return ToUtf8(text.substr(first, last - first + 1));
}

struct Options {
  bool html = false;
  std::string engine = "Japanese to ChineseT";
  const char* file = nullptr;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--html") {
      options.html = true;
    } else if (argument == "--engine" && i + 1 < argc) {
      options.engine = argv[++i];
    } else if (!options.file && (argument.empty() || argument[0] != '-')) {
      options.file = argv[i];
    } else {
      throw std::runtime_error("usage: pellam-demo [--html] [--engine PAIR] [file]");
    }
  }
  return options;
}

std::string ReadInput(const Options& options) {
  if (!options.file) return options.html ? kHtmlSample : kSample;
  std::ifstream file(options.file, std::ios::binary);
  if (!file) throw std::runtime_error(std::string("cannot read ") + options.file);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    std::ostringstream message;
    message << what << " failed (0x" << std::hex << static_cast<unsigned long>(hr) << ")";
    throw std::runtime_error(message.str());
  }
}

// Prints each translated sentence next to the source text it covers, or,
// for a marked-up text, keeps the translation to be printed whole; the
// server calls it from its worker, one sentence at a time.
class PrintingSink final : public ComObject<PrintingSink, DispatchImpl<IFancyTranslationSink>> {
 public:
  PrintingSink(std::u16string source, bool whole) : source_(std::move(source)), whole_(whole) {}

  HRESULT WriteSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                        VARIANT, VARIANT, LONG consumed, BSTR text) override {
    std::lock_guard lock(mu_);
    const std::u16string_view sentence = std::u16string_view(source_).substr(
        std::min(position_, source_.size()), static_cast<std::size_t>(std::max<LONG>(consumed, 0)));
    position_ += sentence.size();
    if (whole_) translation_ += BstrView(text);
    if (Shown(sentence).empty() || whole_) return S_OK;  // line ends between sentences
    std::cout << Shown(sentence) << "\n  -> " << Shown(BstrView(text)) << "\n";
    ++sentences_;
    return S_OK;
  }

  int sentences() {
    std::lock_guard lock(mu_);
    return sentences_;
  }
  std::u16string translation() {
    std::lock_guard lock(mu_);
    return translation_;
  }

 private:
  const std::u16string source_;
  const bool whole_;
  std::u16string translation_;
  std::mutex mu_;
  std::size_t position_ = 0;
  int sentences_ = 0;
};

// Registers a server program that sits beside this one, as an installation
// would: the engine server, and the example-sentence search it asks first.
void RegisterServer(const char* program) {
  const std::string server = ModuleFolderPathA(program);
  const int status = std::system(("'" + server + "' -RegServer").c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("cannot register " + server);
  }
}

ComPtr<ITranslationEngine3> CreateEngine(const CLSID& clsid) {
  ComPtr<ITranslationEngine3> engine;
  Check(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ITranslationEngine3,
                         reinterpret_cast<void**>(engine.GetAddressOf())),
        "starting the engine server");
  return engine;
}

// The engine `name` names (see --engine), its server registered and
// started; `servers` gets the programs registered, to wait for at the end.
// Throws when nothing is named so.
ComPtr<ITranslationEngine3> EngineNamed(const std::string& name,
                                        std::vector<std::string>& servers) {
  if (const EnginePair* pair = FindEngineByName(name)) {
    servers.emplace_back(pair->program);
    RegisterServer(servers.back().c_str());
    CLSID clsid{};
    Check(CLSIDFromProgID(ToUtf16(EngineProgId(*pair)).c_str(), &clsid), "finding the engine");
    return CreateEngine(clsid);
  }
  // A pair the composite engine offers: its locator lists the pairs that the
  // installed engines join through a pivot.
  std::vector<std::string> programs = {kCompositeServer};
  for (const EnginePair& pair : kEnginePairs) {
    if (pair.listed) programs.emplace_back(pair.program);
  }
  for (const EnginePair& pair : kOutsideEnginePairs) programs.emplace_back(pair.program);
  for (const std::string& program : programs) {
    RegisterServer(program.c_str());
    servers.push_back(program);
  }
  CLSID clsid{};
  Check(CLSIDFromProgID(kCompositeLocator, &clsid), "finding the composite engine");
  ComPtr<IDispatch> locator;
  Check(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                         reinterpret_cast<void**>(locator.GetAddressOf())),
        "starting the composite engine");
  ComPtr<IWildCardTranslationEngineLocator2> typed;
  Check(locator.As(&typed), "reading the composite engine's pairs");
  Variant specifications;
  Check(typed->get_AllTranslationEngineSpecs(specifications.get()),
        "reading the composite engine's pairs");
  for (ComPtr<IDispatch>& object : framework::VariantToObjectVector(*specifications)) {
    const framework::EngineSpecification specification(std::move(object));
    if (ToUtf8(specification.GetLanguagePair()) != name) continue;
    ComPtr<ITranslationEngine3> engine;
    Check(specification.GetRemoteTranslationEngine().As(&engine), "starting the composite engine");
    return engine;
  }
  throw std::runtime_error("no engine or language pair \"" + name +
                           "\" (give an engine's ProgID or a pair such as \"ChineseS to Japanese\")");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = ParseOptions(argc, argv);
    std::optional<std::u16string> text = Utf8ToUtf16(ReadInput(options), BadUnits::kRefuse);
    if (!text) throw std::runtime_error("the text is not UTF-8");
    RegisterServer("P21MultiTMASearch");
    RegisterEngineInterfaces();
    Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "joining the object runtime");
    std::vector<std::string> servers = {"P21MultiTMASearch"};
    ComPtr<ITranslationEngine3> engine = EngineNamed(options.engine, servers);

    if (options.html) {
      ComPtr<IDispatch> style;
      Check(engine->get_Preferences(style.GetAddressOf()), "reading the translation style");
      ComPtr<ITranslationPreferences2> preferences;
      Check(style.As(&preferences), "reading the translation style");
      Check(preferences->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get()),
            "setting the style's HTML option");
    }

    auto source = MakeComObject<MemoryTranslationSource>(*text);
    auto sink = MakeComObject<PrintingSink>(*text, options.html);
    auto progress = MakeComObject<TranslationEngineProgress>();
    UniqueHandle done(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    progress->SetEvent(done.get());
    ComPtr<IDispatch> background;
    Check(engine->StartTranslation(static_cast<ITranslationSource*>(source.Get()),
                                   static_cast<IFancyTranslationSink*>(sink.Get()),
                                   static_cast<ISimpleTranslationProgress*>(progress.Get()),
                                   nullptr, background.GetAddressOf()),
          "starting the translation");
    // Ends with an error, not a wait for ever, when the server dies first.
    Check(WaitForCallbackFrom(engine.Get(), done.get(), INFINITE), "waiting for the translation");
    if (options.html) {
      // The sink hears line ends as CR LF; the page is written with the
      // line ends of this system, as the translation road gives them.
      std::cout << ToUtf8(batch::ToLFNewlines(sink->translation()));
    } else {
      std::cout << sink->sentences() << " sentences translated by the engine server ("
                << options.engine << ")\n";
    }

    // Let the server end on its own before the session's bus goes away.
    background.reset();
    engine.reset();
    for (const std::string& program : servers) {
      const std::string bus_name = BusNameForProgram(ModuleFolderPathA(program));
      for (int i = 0; i < 250 && !ComTransport::Get().bus().NameOwner(bus_name).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "pellam-demo: " << e.what() << "\n";
    return 1;
  }
}
