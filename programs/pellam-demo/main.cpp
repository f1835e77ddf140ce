// pellam-demo: translates a Japanese text into Traditional Chinese through
// the Japanese to Traditional Chinese engine server, as the suite's client
// programs do: it registers the server program beside it, creates its engine
// by ProgID (the bus starts the server), and starts a background
// translation whose source, sink and progress objects live here. The server
// cuts the text into sentences, translates each (example sentences first,
// then the stand-in engine library) and calls back with every sentence.
//
//   pellam-demo [file]    a UTF-8 text; without one, a built-in sample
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

#include "engine/chain/word_alignment_arrays.h"
#include "engine/server/memory_translation_source.h"
#include "engine/server/translation_engine_progress.h"
#include "engine/server/user_data_paths.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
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
    "日本語を勉強します。友達と映画を見ました！\n";
constexpr char16_t kEngineProgId[] = u"P21JCtTranslationEngine.TranslationEngine";

// The text without the line ends and blanks around it, for display.
std::string Shown(std::u16string_view text) {
  const auto first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string_view::npos) return {};
  const auto last = text.find_last_not_of(u" \t\r\n");
  return ToUtf8(text.substr(first, last - first + 1));
}

std::string ReadInput(int argc, char** argv) {
  if (argc < 2) return kSample;
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) throw std::runtime_error(std::string("cannot read ") + argv[1]);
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

// Prints each translated sentence next to the source text it covers; the
// server calls it from its worker, one sentence at a time.
class PrintingSink final : public ComObject<PrintingSink, DispatchImpl<IFancyTranslationSink>> {
 public:
  explicit PrintingSink(std::u16string source) : source_(std::move(source)) {}

  HRESULT WriteSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                        VARIANT, VARIANT, LONG consumed, BSTR text) override {
    std::lock_guard lock(mu_);
    const std::u16string_view sentence =
        std::u16string_view(source_).substr(std::min(position_, source_.size()),
                                            static_cast<std::size_t>(std::max<LONG>(consumed, 0)));
    position_ += sentence.size();
    if (Shown(sentence).empty()) return S_OK;  // line ends between sentences
    std::cout << Shown(sentence) << "\n  -> " << Shown(BstrView(text)) << "\n";
    ++sentences_;
    return S_OK;
  }

  int sentences() {
    std::lock_guard lock(mu_);
    return sentences_;
  }

 private:
  const std::u16string source_;
  std::mutex mu_;
  std::size_t position_ = 0;
  int sentences_ = 0;
};

std::string ServerProgram() { return engine::ModuleFolderPathA("P21JCtTranslationEngine"); }

// Registers the engine server program that sits beside this one.
void RegisterServer() {
  const std::string server = ServerProgram();
  const int status = std::system(("'" + server + "' -RegServer").c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("cannot register " + server);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::optional<std::u16string> text = Utf8ToUtf16(ReadInput(argc, argv), BadUnits::kRefuse);
    if (!text) throw std::runtime_error("the text is not UTF-8");
    RegisterServer();
    RegisterEngineInterfaces();
    Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "joining the object runtime");

    CLSID clsid{};
    Check(CLSIDFromProgID(kEngineProgId, &clsid), "finding the engine");
    ComPtr<ITranslationEngine3> engine;
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ITranslationEngine3,
                           reinterpret_cast<void**>(engine.GetAddressOf())),
          "starting the engine server");

    auto source = MakeComObject<engine::MemoryTranslationSource>(*text);
    auto sink = MakeComObject<PrintingSink>(*text);
    auto progress = MakeComObject<engine::TranslationEngineProgress>();
    UniqueHandle done(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    progress->SetEvent(done.get());
    ComPtr<IDispatch> background;
    Check(engine->StartTranslation(static_cast<ITranslationSource*>(source.Get()),
                                   static_cast<IFancyTranslationSink*>(sink.Get()),
                                   static_cast<ISimpleTranslationProgress*>(progress.Get()),
                                   nullptr, background.GetAddressOf()),
          "starting the translation");
    WaitForSingleObject(done.get(), INFINITE);
    std::cout << sink->sentences()
              << " sentences translated from Japanese to Chinese by the engine server\n";

    // Let the server end on its own before the session's bus goes away.
    background.reset();
    engine.reset();
    const std::string bus_name = BusNameForProgram(ServerProgram());
    for (int i = 0; i < 250 && !ComTransport::Get().bus().NameOwner(bus_name).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "pellam-demo: " << e.what() << "\n";
    return 1;
  }
}
