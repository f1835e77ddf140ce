// Display names of the dictionaries a style names, as the preferences object
// answers them through IDictionaryNameInfo.
//
// Technical and user dictionaries shown in Japanese take their names from
// the dictionary list files beside the program, read on first need and kept
// (a file that gave no entries is read again next time); otherwise a
// dictionary shows as its base name. The language test is exact:
// "Japanese" only. Not thread-safe: the owner serialises calls.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/server/dictionary_list_file.h"
#include "engine/variants/engine_profile.h"

namespace pellam::engine {

class DictionaryDisplayNames {
 public:
  // `program_folder` holds the list files `profile` names.
  DictionaryDisplayNames(const EngineProfile& profile, std::filesystem::path program_folder);

  std::u16string SystemDictionary(std::u16string_view ui_language) const;
  std::u16string UserDictionary(std::u16string_view file, std::u16string_view ui_language);
  std::u16string UserTmaFile(std::u16string_view ui_language) const;
  std::u16string TechnicalDictionary(std::u16string_view file, std::u16string_view ui_language);
  // SEF, pre-edit and post-edit dictionaries: the base name in every language.
  std::u16string OtherDictionary(std::u16string_view file) const;

 private:
  using Cache = std::vector<DictionaryListFile::Entry>;

  std::u16string Listed(Cache& cache, const std::u16string& list_name, std::u16string_view file,
                        std::u16string_view ui_language);

  const EngineProfile& profile_;
  std::filesystem::path program_folder_;
  Cache technical_;
  Cache user_;
};

}  // namespace pellam::engine
