// Translates one HTML file (UTF-8) through the markup road of the Japanese
// to Traditional Chinese engine, in this process, with the translation
// library found beside the program, and writes the translation (UTF-8) to
// the standard output. For looking at what the road does to real pages.
//
//   markup_file_translate FILE
//
// Exit status: 0 on success, 1 when the file cannot be read or the
// translation fails (the reason goes to the standard error stream), 2 on a
// wrong command line.
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "common/client/memory_translation_sink.h"
#include "common/client/memory_translation_source.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/markup/cxx_sgml_translation_chain_helper.h"
#include "engine/server/translation_preferences.h"
#include "engine/variants/engine_profile.h"
#include "platform/com/bstr.h"
#include "platform/text/utf.h"

namespace {

using namespace pellam;

int Translate(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "markup_file_translate: cannot read " << path << "\n";
    return 1;
  }
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto preferences = engine::TranslationPreferences::CreateDefault(JCtEngineProfile(), {});
  if (FAILED(preferences->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get())))
    throw std::runtime_error("cannot set the style's HTML option");
  auto source = MakeComObject<MemoryTranslationSource>(ToUtf16(bytes));
  auto sink = MakeComObject<MemoryTranslationSink>();
  {
    engine::CxXSGMLTranslationChainHelper helper(
        static_cast<ITranslationSource*>(source.Get()),
        static_cast<ITranslationPreferences2*>(preferences.Get()),
        static_cast<ITranslationSink*>(sink.Get()), nullptr, {}, nullptr);
    helper.Run();
  }
  std::cout << ToUtf8(sink->TakeText());
  engine::DestroyGlobalEngines();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: markup_file_translate FILE\n";
    return 2;
  }
  try {
    return Translate(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "markup_file_translate: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
}
