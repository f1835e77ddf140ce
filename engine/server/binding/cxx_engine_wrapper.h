// CxXEngineWrapper: the outside translation library bound to the engine
// server: loaded from the engine folder beside the program with all its
// exports checked, its session started, instances opened with a style's
// dictionaries, sentences translated with their word records, alternates and
// learned choices, and the user-dictionary services.
// One per process, used only under the engine lock. Loading and opening raise
// EngineDLLNotFound or EngineError (naming the dictionary folder the library
// could not open, when a dictionary failed); translation, alternates and learning never
// raise; look-ups report failure as empty results or false.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors/engine_library_error.h"
#include "engine/chain/word_alignment.h"
#include "engine/server/binding/engine_library_exports.h"
#include "engine/server/binding/engine_word_records.h"
#include "engine/variants/engine_profile.h"
#include "platform/fs/library.h"

namespace pellam::engine {

// One dictionary word as the dictionary browser exchanges it.
struct UDWordEntry {
  std::u16string headword;
  std::u16string reading;
  int32_t pos_code = 0;
  std::u16string translation;
  std::u16string pos_names;  // names joined by ";;"
  bool operator==(const UDWordEntry&) const = default;
};

// One alternate translation and the index of the dictionary it came from.
struct AlternateTranslation {
  std::u16string text;
  int32_t dictionary_index = kNoDictionary;
};

class CxXEngineWrapper {
 public:
  using EngineDLLNotFound = pellam::EngineDLLNotFound;
  using EngineError = pellam::EngineError;
  using LookupBuffer = std::vector<uint8_t>;

  // Loads the main engine library `profile` names from its folder in
  // `program_folder`.
  CxXEngineWrapper(const EngineProfile& profile, std::filesystem::path program_folder);
  ~CxXEngineWrapper();
  CxXEngineWrapper(const CxXEngineWrapper&) = delete;
  CxXEngineWrapper& operator=(const CxXEngineWrapper&) = delete;

  const std::filesystem::path& GetEngineFolder() const { return engine_folder_; }

  void OpenEngineWithDictionaries(uint32_t key, const std::vector<std::u16string>& technical,
                                  const std::vector<std::u16string>& user,
                                  std::u16string_view learning, const std::vector<int32_t>& kinds,
                                  int32_t option, bool flag);
  void CloseEngine(uint32_t key);
  // Replaces the kind list of the style in use.
  void SetKinds(std::vector<int32_t> kinds) { kinds_ = std::move(kinds); }
  const std::vector<int32_t>& kinds() const { return kinds_; }
  int32_t FindDictionaryIndex(int32_t kind) const;

  // The library's translation (the sentence itself on failure) with word
  // records shifted by the prefix's length appended to `words`. Returns the
  // failure that made the sentence pass through, or null.
  std::exception_ptr TranslateWithWordData(uint32_t key, std::u16string_view sentence,
                                           std::u16string& result, std::u16string_view prefix,
                                           WordAlignments& words);
  std::vector<AlternateTranslation> GetAlternateWords(uint32_t key, std::u16string_view sentence,
                                                      int32_t position);
  void LearnChoice(uint32_t key, std::u16string_view sentence, int32_t position, int32_t choice);
  // The library's pinyin of a run of Chinese text (syllables with tone
  // digits); raises EngineError when it fails, E_NOTIMPL in a build that
  // does not romanise.
  std::u16string ChineseToPinyin(uint32_t key, std::u16string_view run);

  // One entry per translation, with its part of speech's name.
  std::vector<UDWordEntry> LookupDictionary(uint32_t key, std::u16string_view word,
                                            int32_t selector, bool exact);
  void AddMarkerWord(uint32_t key);
  void DeleteMarkerWord(uint32_t key);
  bool FindMarkerWord(uint32_t key, LookupBuffer& buffer);
  int32_t GetPrevNextWordData(uint32_t key, const LookupBuffer& current, int32_t direction,
                              LookupBuffer& next);
  // Every user-dictionary word before and after the marker word (the
  // profile's enumeration anchor), made from the first entry of each step
  // (part-of-speech names filled in); none when the profile has no anchor.
  // A marker word the walk adds is deleted again before it returns.
  std::vector<UDWordEntry> WalkUserDictionary(uint32_t key);
  // One word, written to the dictionary file at once (with any change not
  // yet written).
  bool AddWord(uint32_t key, const UDWordEntry& entry);
  bool DeleteWord(uint32_t key, const UDWordEntry& entry);
  // A batch of words in one library call: whether each went in. The changes
  // count at once and reach the file with SaveUserWords (or the next single
  // word). Raise EngineError when the library refuses the batch as a whole.
  std::vector<bool> AddWords(uint32_t key, std::span<const UDWordEntry> words);
  std::vector<bool> DeleteWords(uint32_t key, std::span<const UDWordEntry> words);
  // Writes the user dictionary once with every change not yet written;
  // raises EngineError when it cannot, the library having then taken those
  // changes back.
  void SaveUserWords(uint32_t key);
  // Deletes the files of the reference's user-dictionary folder; a reference
  // whose base name is empty, "." or ".." is refused.
  void DeleteDataFolderFiles(uint32_t key, std::u16string_view reference);
  int32_t NumberOfEntries(uint32_t key, std::u16string_view dictionary) const;

  // Folders of the style's dictionaries: technical folders in the ANSI code
  // page from the map file; user dictionaries and learning folders in the
  // user data folder as the profile lays them out (folders created when
  // missing); empty for a refused base name.
  std::vector<std::string> TechnicalDictionaryFolders(std::u16string_view reference) const;
  std::string UserDictionaryFolder(std::u16string_view reference) const;
  std::u16string LearningFolder(std::u16string_view value) const;

 private:
  struct RawTranslation;

  // "<user data folder>/<subfolder>/<base name><extension>", an existing
  // item in another case preferred; empty for a refused base name.
  std::string UserDataPath(std::u16string_view reference, std::string_view subfolder,
                           std::string_view extension) const;
  void LoadEngineDll();
  void UnloadEngineDll();
  // TranslateSentence3 and the unpacked records; raises on failure.
  RawTranslation Translate(uint32_t key, std::u16string_view sentence);
  // The first record covering `position` that fits both texts, or none.
  static const EngineWordRecord* RecordAt(const RawTranslation& raw, std::u16string_view sentence,
                                          int32_t position);
  std::optional<LookupBuffer> LookupForRecord(uint32_t key, const EngineWordRecord& record);

  const EngineProfile& profile_;
  std::filesystem::path program_folder_;
  std::filesystem::path engine_folder_;
  std::vector<int32_t> kinds_;
  std::optional<Library> library_;

  library::StartSession start_session_ = nullptr;
  library::EndSession end_session_ = nullptr;
  library::OpenEngine open_engine_ = nullptr;
  library::CloseEngineM close_engine_ = nullptr;
  library::SetBasicDictPathM set_basic_dict_path_ = nullptr;
  library::SetUserDictPathM set_user_dict_path_ = nullptr;
  library::SetProfDictPathM set_prof_dict_path_ = nullptr;
  library::SetUserLearningDataPath set_learning_path_ = nullptr;
  library::SetTranslationOption3 set_translation_option_ = nullptr;
  library::TranslateSentence3 translate_sentence_ = nullptr;
  library::LookupDictionary6 lookup_dictionary_ = nullptr;
  library::GetPrevNextWordData3 get_prev_next_ = nullptr;
  library::AddWordM add_word_ = nullptr;
  library::DeleteWordM delete_word_ = nullptr;
  library::AddWordsM add_words_ = nullptr;
  library::DeleteWordsM delete_words_ = nullptr;
  library::SetUserFirstPriorityTranslation set_first_priority_ = nullptr;
  library::ChineseStrToPinyinM2 chinese_to_pinyin_ = nullptr;

  // Translate's buffers, kept between sentences: a record's four strings
  // and the word and output areas cost more to make for each sentence than
  // the short sentences of a page cost to translate.
  std::vector<uint8_t> words_;
  std::vector<char16_t> output_;
  std::vector<EngineWordRecord> records_;
};

// The base name of a dictionary reference (no folder, no extension), or
// none when it is empty, "." or "..".
std::optional<std::u16string> DictionaryBaseName(std::u16string_view reference);

}  // namespace pellam::engine
