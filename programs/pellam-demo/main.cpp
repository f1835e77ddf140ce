// pellam-demo: translates a Japanese text into Traditional Chinese sentence
// by sentence, the way the engine server does: the sentence rule cuts the
// text, and each sentence is looked up among the user's example sentences,
// then, when none matches, translated under the engine lock by the engine
// library with the engine's default style.
//
//   pellam-demo [file]    a UTF-8 text; without one, a built-in sample
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/chain/eof_exception.h"
#include "engine/chain/input_char_stream_from_string.h"
#include "engine/chain/sentence_grabber.h"
#include "engine/chain/word_alignment.h"
#include "engine/server/cxx_engine_lock.h"
#include "engine/server/engine_profile.h"
#include "engine/server/translation_preferences.h"
#include "engine/server/user_data_paths.h"
#include "platform/com/co_runtime.h"
#include "platform/text/utf.h"

namespace {

constexpr char kSample[] =
    "私は学生です。今日は天気がいいです。\n"
    "日本語を勉強します。友達と映画を見ました！\n";

// The text without the line ends and blanks around it, for display.
std::string Shown(std::u16string_view text) {
  const auto first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string_view::npos) return {};
  const auto last = text.find_last_not_of(u" \t\r\n");
  return pellam::ToUtf8(text.substr(first, last - first + 1));
}

std::string ReadInput(int argc, char** argv) {
  if (argc < 2) return kSample;
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) throw std::runtime_error(std::string("cannot read ") + argv[1]);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pellam;
  using namespace pellam::engine;
  try {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
      throw std::runtime_error("cannot start the object runtime");
    }
    const EngineProfile& profile = JCtEngineProfile();
    ComPtr<TranslationPreferences> style =
        TranslationPreferences::CreateDefault(profile.pair.preferences_clsid, ModuleFolderPathA());
    IDispatch* preferences = static_cast<ITranslationPreferences2*>(style.Get());

    std::optional<std::u16string> text = Utf8ToUtf16(ReadInput(argc, argv), BadUnits::kRefuse);
    if (!text) throw std::runtime_error("the text is not UTF-8");
    chain::SentenceLexer::InputCharStreamFromString stream(std::move(*text));
    chain::SentenceGrabber grabber;
    int count = 0;
    for (;;) {
      std::u16string sentence;
      try {
        sentence = grabber.GrabNextSentence(stream);
      } catch (const chain::SentenceLexer::EOFException&) {
        break;
      }
      std::u16string translation;
      WordAlignments words;
      if (auto failure =
              CxXEngineLock::TranslateOneSentence(preferences, sentence, translation, u"", words)) {
        std::rethrow_exception(failure);
      }
      if (Shown(sentence).empty()) continue;  // line ends between sentences
      std::cout << Shown(sentence) << "\n  -> " << Shown(translation) << "\n";
      ++count;
    }
    std::cout << count << " sentences translated from Japanese to Chinese by the stand-in engine\n";
    DestroyGlobalEngines();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "pellam-demo: " << e.what() << "\n";
    return 1;
  }
}
