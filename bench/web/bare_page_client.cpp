// The translation benchmark's bare client: has an engine server translate
// one page over and over, the way any client of the engine would (its own
// engine object per thread, markup handling on, the synchronous Translate),
// for a number of seconds, and prints the pages translated per second.
// Usage: web_bench_bare_client <ProgID> <page file (UTF-8)> <threads> <seconds>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/text/utf.h"

using namespace pellam;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <ProgID> <page> <threads> <seconds>\n", argv[0]);
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  RegisterEngineInterfaces();
  std::ifstream file(argv[2], std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  const std::u16string page = ToUtf16(bytes.str());
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(ToUtf16(argv[1]).c_str(), &clsid))) return 1;
  const int threads = std::atoi(argv[3]);
  const auto length = std::chrono::seconds(std::atoi(argv[4]));
  std::atomic<long> pages{0};
  std::atomic<bool> failed{false};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      ComPtr<ITranslationEngine3> engine;
      ComPtr<IDispatch> style;
      ComPtr<ITranslationPreferences2> preferences;
      if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ITranslationEngine3,
                                  reinterpret_cast<void**>(engine.GetAddressOf()))) ||
          FAILED(engine->GetDefaultPreferences(style.GetAddressOf())) ||
          FAILED(style.As(&preferences))) {
        failed = true;
        return;
      }
      for (const char16_t* name : {u"HTML", u"SGML"}) {
        preferences->put_Preference(Bstr(name).Get(), Bstr(u"1").Get());
      }
      engine->put_Preferences(style.Get());
      const Bstr source(page);
      while (std::chrono::steady_clock::now() - start < length) {
        Bstr translated;
        if (FAILED(engine->Translate(source.Get(), translated.Receive()))) {
          failed = true;
          return;
        }
        ++pages;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.2f\n", pages.load() / seconds);
  return failed ? 1 : 0;
}
