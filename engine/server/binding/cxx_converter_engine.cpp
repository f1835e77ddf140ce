/*
 * Converts sentences between simplified and traditional Chinese through an engine library loaded
 * for one direction. Constructing the object loads the library and starts its session; destroying
 * it ends both. In between, OpenEngine prepares a key with its dictionary folder, ConvertSentence
 * works under that key and CloseEngine gives it up. A filled library_ marks a running session.
 */
#include "engine/server/binding/cxx_converter_engine.h"

#include <vector>

#include "common/errors/engine_library_error.h"
#include "common/languages/code_page_conversion.h"

namespace pellam::engine {
namespace {

// Size of the output buffer in UTF-16 units, the closing zero included, so a result holds at most
// 4095.
constexpr int32_t kOutputUnits = 4096;

}  // namespace

CxXConverterEngine::CxXConverterEngine(Direction direction, std::filesystem::path program_folder)
    : direction_(direction), program_folder_(std::move(program_folder)) {
  // If this raises, the destructor does not run, so LoadEngineDll has to undo its own partial
  // work.
  LoadEngineDll();
}

CxXConverterEngine::~CxXConverterEngine() {
  UnloadEngineDll();
}

std::filesystem::path CxXConverterEngine::GetEngineFolder() const {
  return program_folder_ /
         (direction_ == kSimplifiedToTraditional ? "SChineseTChinese" : "TChineseSChinese");
}

std::filesystem::path CxXConverterEngine::GetCooperateFolder() const {
  return program_folder_ /
         (direction_ == kSimplifiedToTraditional ? "SChineseEnglish" : "TChineseEnglish");
}

void CxXConverterEngine::LoadEngineDll() {
  if (library_) return;
  const bool forward = direction_ == kSimplifiedToTraditional;
  // Stays local until the session has started: a failure before that releases the library, and
  // library_ remains empty, so no session is ended that never began.
  std::optional<Library> library;
  try {
    library.emplace(GetEngineFolder() / (forward ? "SChTChSDK.dll" : "TChSChSDK.dll"));
  } catch (const LibraryError&) {
    throw EngineDLLNotFound();
  }
  start_session_ = RequireExport<library::StartSession>(*library, "StartSession");
  end_session_ = RequireExport<library::EndSession>(*library, "EndSession");
  open_engine_ = RequireExport<library::OpenEngine>(*library, "OpenEngine");
  close_engine_ = RequireExport<library::CloseEngineM>(*library, "CloseEngineM");
  set_basic_dict_path_ = RequireExport<library::SetBasicDictPathM>(*library, "SetBasicDictPathM");
  // Only the presence of this export is checked; its address is not kept.
  RequireExport<void*>(*library, "ExtractSentenceWM");
  simple_trans_sent_ = RequireExport<library::SimpleTransSentM>(*library, "SimpleTransSentM");
  set_translation_option_ =
      RequireExport<library::SetTranslationOption3>(*library, "SetTranslationOption3");
  if (forward) {
    load_cooperate_engine_ =
        RequireExport<library::LoadCooperateEngine>(*library, "LoadCooperateEngine");
  }
  const std::u16string base = (GetEngineFolder() / "DCT").u16string();
  const std::u16string cooperating =
      (GetCooperateFolder() / (forward ? "SChJpnSDK.DLL" : "TChJpnSDK.DLL")).u16string();
  const std::u16string cooperating_dct = (GetCooperateFolder() / "DCT").u16string();
  CheckEngineResult(start_session_(base.c_str(), u"", cooperating.c_str(), cooperating_dct.c_str()),
                    1922);
  library_ = std::move(library);
  if (forward) {
    const std::filesystem::path folder = program_folder_ / "TChineseJapanese";
    const std::u16string path = (folder / "TChJpnSDK.DLL").u16string();
    const std::u16string dct = (folder / "DCT").u16string();
    const int32_t result = load_cooperate_engine_(path.c_str(), dct.c_str());
    if (result != 0) {
      // The session is already running here, and the constructor's caller gets no object that
      // could end it later.
      UnloadEngineDll();
      throw EngineError(result, 1945);
    }
  }
}

void CxXConverterEngine::UnloadEngineDll() {
  if (!library_) return;
  // Must come before the reset, since the function lies in the library being released.
  end_session_();
  library_.reset();
}

void CxXConverterEngine::OpenEngine(uint32_t key) {
  const int32_t opened = open_engine_(key);
  // Both 0 and 3 let the opening go on; any other result is raised.
  if (opened != 0 && opened != 3) throw EngineError(opened, 1969);
  const std::string folder = WideToAnsiString((GetEngineFolder() / "DCT").u16string());
  CheckEngineResult(set_basic_dict_path_(key, folder.c_str()), 1976);
  // Recorded only once the key has been opened and given its dictionary folder.
  open_keys_.insert(key);
}

void CxXConverterEngine::CloseEngine(uint32_t key) {
  open_keys_.erase(key);
  close_engine_(key);
}

// A failure while converting is not reported: the caller gets the text back unconverted.
std::u16string CxXConverterEngine::ConvertSentence(uint32_t key, std::u16string_view text,
                                                   bool flag) {
  try {
    // Set again before every sentence, so the flag of one call does not carry over to the next on
    // the same key.
    set_translation_option_(key, 1, 0, 0, 0, 0, 0, 0, 0, flag ? 1 : 0);
    // A view need not end in a zero, which the library's plain pointer argument relies on.
    const std::u16string input(text);
    std::vector<char16_t> output(kOutputUnits, u'\0');
    CheckEngineResult(simple_trans_sent_(key, input.c_str(), output.data(), kOutputUnits, 0), 1999);
    // Guarantees an end for the string built below, even if the library filled all 4096 units.
    output.back() = u'\0';
    return std::u16string(output.data());
  } catch (...) {
    return std::u16string(text);
  }
}

}  // namespace pellam::engine
