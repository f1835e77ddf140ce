// Translates one HTML file through the markup road of the Japanese to
// Traditional Chinese engine, in this process, with the translation library
// found beside the program, and writes the translation to the standard
// output. For looking at what the road does to real pages.
//
//   markup_file_translate FILE
//
// The page is read in the character set its <meta> element declares, as
// UTF-8 when it declares none; a page in an unknown or uninstalled character
// set, or one read as UTF-8 that is not, is refused. The output is UTF-8
// whatever the page declares (its declaration is left as it is).
//
// Exit status: 0 on success, 1 when the file cannot be read or decoded or the
// translation fails (the reason goes to the standard error stream), 2 on a
// wrong command line.
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "batch/documents/charset_code_pages.h"
#include "batch/documents/html_charset.h"
#include "common/client/memory_translation_sink.h"
#include "common/client/memory_translation_source.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/markup/cxx_sgml_translation_chain_helper.h"
#include "engine/server/translation_preferences.h"
#include "engine/variants/engine_profile.h"
#include "framework/codes/code_pages.h"
#include "platform/com/bstr.h"
#include "platform/text/utf.h"
#include "platform/text/win_code_page.h"

namespace {

using namespace pellam;

// The page's text in the character set it declares; UTF-8 without one.
// Throws when the page cannot be read that way.
std::u16string DecodePage(const char* path, const std::string& bytes) {
  const std::string charset = batch::ReadHtmlCharset(path);
  std::optional<UINT> code_page = CP_UTF8;
  if (!charset.empty()) code_page = batch::CodePageOfCharsetName(charset);
  if (!code_page) throw std::runtime_error("unknown character set \"" + charset + "\"");
  if (*code_page == CP_UTF8) {
    std::optional<std::u16string> text = Utf8ToUtf16(bytes, BadUnits::kRefuse);
    if (!text) {
      throw std::runtime_error(charset.empty()
                                   ? "the page declares no character set and is not UTF-8"
                                   : "the page declares \"" + charset + "\" but is not UTF-8");
    }
    return std::move(*text);
  }
  if (!framework::IsCodePageInstalled(*code_page)) {
    throw std::runtime_error("character set \"" + charset + "\" (code page " +
                             std::to_string(*code_page) + ") is not installed");
  }
  return framework::DecodeText(bytes, *code_page);
}

int Translate(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "markup_file_translate: cannot read " << path << "\n";
    return 1;
  }
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::u16string text = DecodePage(path, bytes);
  auto preferences = engine::TranslationPreferences::CreateDefault(JCtEngineProfile(), {});
  if (FAILED(preferences->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get())))
    throw std::runtime_error("cannot set the style's HTML option");
  auto source = MakeComObject<MemoryTranslationSource>(text);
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
    std::cerr << "usage: markup_file_translate FILE\n"
                 "Reads the HTML FILE in the character set it declares (UTF-8 when none)\n"
                 "and writes its translation to the standard output in UTF-8.\n";
    return 2;
  }
  try {
    return Translate(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "markup_file_translate: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
}
