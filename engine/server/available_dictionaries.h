// The dictionaries a user may add to a style, by kind, as the engine object
// answers them: technical and user dictionaries from the list files beside
// the program (first fields as written), the default example-sentence file
// when the build has example sentences. The profile names the files.
//
// Each list is read on first use and kept; a list that came out empty is
// read again next time. Thread-safe: calls arrive on several RPC threads,
// one lock guards the lists.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/variants/engine_profile.h"
#include "platform/com/variant.h"

namespace pellam::engine {

class AvailableDictionaries {
 public:
  // Kinds as the style manager asks for them.
  static constexpr long kUserDictionaries = 2;
  static constexpr long kTmaFiles = 4;
  static constexpr long kTechnicalDictionaries = 64;
  // What errCode says when the answer could not be made.
  static constexpr int kFailed = 0x20000000;

  AvailableDictionaries(const EngineProfile& profile, std::filesystem::path program_folder);
  AvailableDictionaries(const AvailableDictionaries&) = delete;
  AvailableDictionaries& operator=(const AvailableDictionaries&) = delete;

  // The dictionaries of `kind` in list order; empty for any other kind.
  std::vector<std::u16string> List(long kind);

  // The engine object's GetAvailableDictionaries: `names` becomes VT_EMPTY
  // for an empty list, else a zero-based VT_ARRAY | VT_VARIANT of VT_BSTR
  // names; `error_code` is 0, or kFailed when the answer could not be made
  // (the result stays S_OK). E_POINTER for a null out pointer.
  HRESULT GetAvailableDictionaries(long kind, VARIANT* names, int* error_code);

 private:
  const EngineProfile& profile_;
  std::filesystem::path program_folder_;
  std::mutex lock_;
  std::vector<std::u16string> technical_;
  std::vector<std::u16string> user_;
};

}  // namespace pellam::engine
