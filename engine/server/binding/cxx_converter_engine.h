// CxXConverterEngine: one outside script library, Simplified to Traditional
// (direction 1, with its cooperating library) or Traditional to Simplified
// (direction 0), loaded from its folder beside the program.
// Used only under the engine lock. Construction and OpenEngine raise
// EngineDLLNotFound or EngineError; conversion never raises.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/server/binding/engine_library_exports.h"
#include "platform/fs/library.h"

namespace pellam::engine {

class CxXConverterEngine {
 public:
  enum Direction { kTraditionalToSimplified = 0, kSimplifiedToTraditional = 1 };

  CxXConverterEngine(Direction direction, std::filesystem::path program_folder);
  ~CxXConverterEngine();
  CxXConverterEngine(const CxXConverterEngine&) = delete;
  CxXConverterEngine& operator=(const CxXConverterEngine&) = delete;

  std::filesystem::path GetEngineFolder() const;
  std::filesystem::path GetCooperateFolder() const;

  void OpenEngine(uint32_t key);
  void CloseEngine(uint32_t key);
  // Whether an instance is open under `key`: a conversion under any other
  // key fails and gives its text back unchanged.
  bool IsOpen(uint32_t key) const { return open_keys_.contains(key); }
  // The converted text, or a copy of `text` when the library fails.
  std::u16string ConvertSentence(uint32_t key, std::u16string_view text, bool flag);

 private:
  void LoadEngineDll();
  void UnloadEngineDll();

  Direction direction_;
  std::filesystem::path program_folder_;
  std::optional<Library> library_;
  library::StartSession start_session_ = nullptr;
  library::EndSession end_session_ = nullptr;
  library::OpenEngine open_engine_ = nullptr;
  library::CloseEngineM close_engine_ = nullptr;
  library::SetBasicDictPathM set_basic_dict_path_ = nullptr;
  library::SimpleTransSentM simple_trans_sent_ = nullptr;
  library::SetTranslationOption3 set_translation_option_ = nullptr;
  library::LoadCooperateEngine load_cooperate_engine_ = nullptr;
  std::unordered_set<uint32_t> open_keys_;
};

}  // namespace pellam::engine
