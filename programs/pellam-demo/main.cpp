// pellam-demo: translates a Japanese text into Traditional Chinese through
// the Japanese to Traditional Chinese engine server, as the suite's client
// programs do: it registers the server program beside it, creates its engine
// by ProgID (the bus starts the server), and starts a background
// translation whose source, sink and progress objects live here. The server
// cuts the text into sentences, translates each (example sentences first,
// then the stand-in engine library) and calls back with every sentence.
//
//   pellam-demo [--html] [file]
//     file     a UTF-8 text; without one, a built-in sample
//     --html   the text is HTML: the style's "HTML" option is set, and the
//              markup is carried through the translation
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

#include "common/client/memory_translation_source.h"
#include "common/client/translation_engine_progress.h"
#include "common/paths/user_data_paths.h"
#include "engine/chain/words/word_alignment_arrays.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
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
constexpr char16_t kEngineProgId[] = u"P21JCtTranslationEngine.TranslationEngine";

// The text without the line ends and blanks around it, for display.
std::string Shown(std::u16string_view text) {
  const auto first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string_view::npos) return {};
  const auto last = text.find_last_not_of(u" \t\r\n");
  return ToUtf8(text.substr(first, last - first + 1));
}

struct Options {
  bool html = false;
  const char* file = nullptr;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--html") {
      options.html = true;
    } else if (!options.file && (argument.empty() || argument[0] != '-')) {
      options.file = argv[i];
    } else {
      throw std::runtime_error("usage: pellam-demo [--html] [file]");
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

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = ParseOptions(argc, argv);
    std::optional<std::u16string> text = Utf8ToUtf16(ReadInput(options), BadUnits::kRefuse);
    if (!text) throw std::runtime_error("the text is not UTF-8");
    RegisterServer("P21JCtTranslationEngine");
    RegisterServer("P21MultiTMASearch");
    RegisterEngineInterfaces();
    Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "joining the object runtime");

    CLSID clsid{};
    Check(CLSIDFromProgID(kEngineProgId, &clsid), "finding the engine");
    ComPtr<ITranslationEngine3> engine;
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ITranslationEngine3,
                           reinterpret_cast<void**>(engine.GetAddressOf())),
          "starting the engine server");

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
      std::cout << ToUtf8(sink->translation());
    } else {
      std::cout << sink->sentences()
                << " sentences translated from Japanese to Chinese by the engine server\n";
    }

    // Let the server end on its own before the session's bus goes away.
    background.reset();
    engine.reset();
    for (const char* program : {"P21JCtTranslationEngine", "P21MultiTMASearch"}) {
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
