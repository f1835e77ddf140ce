// Translates one HTML file through the markup road of an engine, in this
// process, with the translation library found beside the program, and
// writes the translation to the standard output. For looking at what the
// road does to real pages.
//
//   markup_file_translate [--engine PAIR] FILE
//
// PAIR names the engine as pellam-demo takes it: a ProgID of any engine, the
// language pair of a listed one ("ChineseS to Japanese"), or a pair that the
// composite engine offers ("ChineseS to ChineseT"), which is translated here
// in two legs through its pivot language, the page the first leg writes
// being the second's source. Without it, the Japanese to Traditional Chinese
// engine.
//
// The page is read in the character set its <meta> element declares, as
// UTF-8 when it declares none; a page in an unknown or uninstalled character
// set, or one read as UTF-8 that is not, is refused. The output is UTF-8
// whatever the page declares (its declaration is left as it is).
//
// Exit status: 0 on success, 1 when the file cannot be read or decoded or the
// translation fails (the reason goes to the standard error stream), 2 on a
// wrong command line, an unknown engine among them.
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/codes/charset_code_pages.h"
#include "batch/documents/html_charset.h"
#include "common/client/memory_translation_sink.h"
#include "common/client/memory_translation_source.h"
#include "common/languages/chinese_script.h"
#include "composite/language_pair.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/markup/cxx_sgml_translation_chain_helper.h"
#include "engine/server/translation_preferences.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_profiles.h"
#include "framework/codes/code_pages.h"
#include "interfaces/engine_pairs.h"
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
  if (!charset.empty()) code_page = framework::CodePageOfCharsetName(charset);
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

constexpr char kUsage[] =
    "usage: markup_file_translate [--engine PAIR] FILE\n"
    "Reads the HTML FILE in the character set it declares (UTF-8 when none)\n"
    "and writes its translation by the engine PAIR (a ProgID or a language\n"
    "pair; \"Japanese to ChineseT\" by default) to the standard output in UTF-8.\n";

struct CommandLine {
  std::string engine = "Japanese to ChineseT";
  const char* file = nullptr;
};

// Null when the command line is wrong.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--engine" && i + 1 < argc) {
      line.engine = argv[++i];
    } else if (!line.file && !argument.empty() && argument[0] != '-') {
      line.file = argv[i];
    } else {
      return std::nullopt;
    }
  }
  if (!line.file) return std::nullopt;
  return line;
}

// The engines that translate `name` one after the other: the engine named,
// or the two legs of a pair the composite engine offers through the first
// pivot that joins it; none when nothing does.
std::vector<const EnginePair*> EnginesFor(const std::string& name) {
  if (const EnginePair* pair = FindEngineByName(name)) return {pair};
  std::vector<composite::LanguagePair> listed;
  for (const std::span<const EnginePair> rows : {std::span<const EnginePair>(kEnginePairs),
                                                 std::span<const EnginePair>(kOutsideEnginePairs)}) {
    for (const EnginePair& pair : rows) {
      if (pair.listed)
        listed.push_back({ToUtf16(pair.source_language), ToUtf16(pair.target_language)});
    }
  }
  const std::vector<composite::LanguagePair> wanted = composite::SplitPairNames({ToUtf16(name)});
  if (wanted.empty()) return {};
  const auto pivots = composite::FindPivotLanguages(wanted[0].source, wanted[0].target, listed);
  if (pivots.empty()) return {};
  return {FindEngineByName(ToUtf8(composite::MakePairName(wanted[0].source, pivots[0]))),
          FindEngineByName(ToUtf8(composite::MakePairName(pivots[0], wanted[0].target)))};
}

// What the engine lock of `pair`'s server opens, as its program's main
// hands it over.
engine::EngineOpening OpeningOf(const EnginePair& pair) {
  const std::string_view program = pair.program;
  if (program == "P21JCtTranslationEngine" || program == "P21CtJTranslationEngine")
    return engine::OpenMainEngineAndConverters();
  if (program == "P21CsJTranslationEngine") return variants::OpenMainEngineAndDialectConverters();
  if (program == "P21CsETranslationEngine") return variants::RomanisePinyin();
  if (program == "P21CsCtTranslationEngine") return variants::ConvertScripts(kSimplifiedChinese);
  if (program == "P21CtCsTranslationEngine") return variants::ConvertScripts(kTraditionalChinese);
  return variants::OpenMainEngine();
}

std::u16string TranslateWith(const EnginePair& pair, const std::u16string& text) {
  const EngineProfile& profile = *variants::FindEngineProfile(pair.program);
  engine::ConfigureEngineLock(profile, OpeningOf(pair));
  auto preferences = engine::TranslationPreferences::CreateDefault(profile, {});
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
  engine::DestroyGlobalEngines();
  return sink->TakeText();
}

int Translate(const std::vector<const EnginePair*>& engines, const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "markup_file_translate: cannot read " << path << "\n";
    return 1;
  }
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::u16string text = DecodePage(path, bytes);
  for (const EnginePair* pair : engines) text = TranslateWith(*pair, text);
  std::cout << ToUtf8(text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<CommandLine> line = ParseCommandLine(argc, argv);
  if (!line) {
    std::cerr << kUsage;
    return 2;
  }
  const std::vector<const EnginePair*> engines = EnginesFor(line->engine);
  if (engines.empty()) {
    std::cerr << "markup_file_translate: no engine or language pair \"" << line->engine
              << "\" (give an engine's ProgID or a pair such as \"ChineseS to Japanese\")\n";
    return 2;
  }
  try {
    return Translate(engines, line->file);
  } catch (const std::exception& e) {
    std::cerr << "markup_file_translate: " << line->file << ": " << e.what() << "\n";
    return 1;
  }
}
