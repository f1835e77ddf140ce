// The state behind the stand-in translation library's exports: the engine
// instances opened under their callers' keys, the dictionaries each one uses,
// and the operations on them (translation by longest match, lookups, walks,
// user-dictionary edits, learned choices).
//
// Dictionaries live in folders, each holding "lexicon.txt" (see lexicon.h).
// A folder's dictionary is loaded once and shared by every instance naming it;
// it is read again when its file changed on disk (a user dictionary at the
// next translation, unless it holds changes not yet written; files are
// replaced whole, so a reader never sees half of one). A user dictionary may
// also be a file of its own, whose header line is kept. User-dictionary edits
// count at once and are written, atomically, when the caller saves them: one
// write for a whole batch of words.
//
// Not thread-safe: the library's exports serialise every call. Failures are
// thrown as SdkError.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standins/engine/clause_grammar.h"
#include "standins/engine/learned_choices.h"
#include "standins/engine/lexicon.h"
#include "standins/engine/morpheme_analyzer.h"

namespace pellam::standins {

enum DictionaryKind : uint8_t {
  kSystemDictionary = 1,
  kTechnicalDictionary = 2,
  kUserDictionary = 3
};

// One word of a translated sentence, in the order of the translation.
// Positions count UTF-16 units. A word no dictionary knows is passed through
// as it is: entry and sense are null and the translation is the word itself.
// Particles and endings the grammar turns into Chinese have no entry either;
// particles and endings without Chinese make no word. Words without entry are
// reported under the system dictionary (sub-id 0): the engine server drops
// records of kinds its style lists no dictionary of, and with them the word's
// place in the output, and styles list the system dictionary.
struct TranslatedWord {
  size_t source_start = 0;
  size_t source_length = 0;
  size_t target_start = 0;
  size_t target_length = 0;
  const LexiconEntry* entry = nullptr;
  const LexiconSense* sense = nullptr;
  std::u16string translation;
  DictionaryKind kind = kSystemDictionary;
  uint8_t sub_id = 0;  // position among the instance's dictionaries of that kind
};

// Valid until the session changes, and while the sentence lives.
struct Translation {
  std::u16string text;
  std::vector<TranslatedWord> words;
};

struct LookupHit {
  const LexiconEntry* entry = nullptr;
  DictionaryKind kind = kSystemDictionary;
  uint8_t sub_id = 0;
};

// The language of the text the session translates. Japanese is analysed into
// words and put in Chinese order; Chinese is cut into its dictionaries' words
// by longest match and keeps its order; English likewise, but its system
// words match between word boundaries only, whatever their case, and the
// blanks between words are dropped.
enum class SourceLanguage { kJapanese, kChinese, kEnglish };

// The language the session writes. English words are separated by single
// spaces, and the function words the grammar puts in are given in English.
enum class TargetLanguage { kChineseOrJapanese, kEnglish };

class EngineSession {
 public:
  static constexpr size_t kMaxSentenceUnits = 4095;

  // Loads the base dictionary of `base_folder`.
  explicit EngineSession(std::filesystem::path base_folder,
                         SourceLanguage source = SourceLanguage::kJapanese,
                         TargetLanguage target = TargetLanguage::kChineseOrJapanese);
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // Opens the instance with the base dictionary, or counts one more opening of
  // an open one and returns false. Each opening is matched by one CloseEngine;
  // the instance ends with the last.
  bool OpenEngine(uint32_t key);
  void CloseEngine(uint32_t key);
  void CheckKey(uint32_t key) const;

  void SetBasicDictionary(uint32_t key, const std::filesystem::path& folder);
  // Adding a folder that is already there changes nothing.
  void AddTechnicalDictionary(uint32_t key, const std::filesystem::path& folder);
  void RemoveTechnicalDictionary(uint32_t key, const std::filesystem::path& folder);
  std::vector<std::filesystem::path> TechnicalFolders(uint32_t key) const;
  // A folder, which must exist (its dictionary file may not yet), or an
  // existing file that is the dictionary itself.
  void AddUserDictionary(uint32_t key, const std::filesystem::path& folder);
  // An empty folder takes the instance back to the choices kept in memory
  // only, as before any folder was set.
  void SetLearningFolder(uint32_t key, const std::filesystem::path& folder);

  // Takes user and technical words by longest headword match (user before
  // technical on equal length, a longer system word before both). Japanese:
  // analyses the rest into words and looks them up in the system dictionary by
  // base form, then puts the words in Chinese order (see clause_grammar.h).
  // Chinese: takes system words from the rest by longest match, in order. Text no
  // dictionary knows passes through and makes words of its own: each
  // punctuation mark or symbol, each run of blanks (spaces and control
  // characters) and each run of other units, at most Lexicon::kMaxWordUnits
  // long. English user and technical words match ignoring ASCII case, as
  // system words do. User dictionaries changed on disk are read first.
  Translation Translate(uint32_t key, std::u16string_view sentence);

  // selector: 1 system, 2 technical, 3 user, 4 all (user, technical, system).
  std::vector<LookupHit> Lookup(uint32_t key, std::u16string_view headword_key,
                                std::u16string_view reading_key, int32_t selector, bool exact,
                                size_t limit) const;
  // The neighbour of (headword, reading) in the dictionary (kind, sub_id).
  std::optional<LookupHit> Step(uint32_t key, std::u16string_view headword,
                                std::u16string_view reading, int32_t kind, int32_t sub_id,
                                bool forward) const;

  // Changes user dictionary `sub_id` in memory; the change waits for
  // SaveUserWords. Putting throws kBadArgument for an entry Lexicon::Validate
  // refuses, deleting kNotFound when the word is not there; neither then
  // changes anything.
  void PutUserWord(uint32_t key, int32_t sub_id, LexiconEntry entry);
  void DeleteUserWord(uint32_t key, int32_t sub_id, std::u16string_view headword,
                      std::u16string_view reading);
  // Writes user dictionary `sub_id` once, atomically, with every change not
  // yet written. A failed write takes those changes back and throws.
  void SaveUserWords(uint32_t key, int32_t sub_id);
  void SetChoice(uint32_t key, int32_t kind, std::u16string_view headword,
                 std::u16string_view reading, int32_t pos,
                 std::optional<std::u16string_view> chosen);

 private:
  struct Dictionary {
    std::filesystem::path folder;
    std::shared_ptr<Lexicon> lexicon;
  };
  struct Instance {
    int open_count = 1;
    Dictionary system;
    std::vector<Dictionary> technical;
    std::vector<Dictionary> user;
    std::shared_ptr<LearnedChoices> choices;
  };
  struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    int64_t mtime_ns = 0;
    bool operator==(const FileStamp&) const = default;
  };
  struct CachedLexicon {
    FileStamp stamp;
    std::shared_ptr<Lexicon> lexicon;
  };
  // A change not yet written: the word and what it replaced (none: new).
  struct UnsavedChange {
    std::u16string headword;
    std::u16string reading;
    std::optional<LexiconEntry> old;
  };

  static FileStamp StampOf(const std::filesystem::path& file);
  // Adds the words of sentence units [start, end), which no user or technical
  // word covers, as the analyser cuts them and the system dictionary knows them.
  void AnalyseSystemWords(std::u16string_view sentence, size_t start, size_t end,
                          const Lexicon& system, const LearnedChoices& choices,
                          std::vector<SentenceWord>& words) const;
  // The same for Chinese: system words by longest match.
  void MatchSystemWords(std::u16string_view sentence, size_t start, size_t end,
                        const Lexicon& system, const LearnedChoices& choices,
                        std::vector<SentenceWord>& words) const;
  // The words of units [start, end) by the source language's rule.
  void AddSystemWords(std::u16string_view sentence, size_t start, size_t end, const Lexicon& system,
                      const LearnedChoices& choices, std::vector<SentenceWord>& words) const;
  Instance& Get(uint32_t key);
  const Instance& Get(uint32_t key) const;
  void RefreshUserDictionaries(Instance& instance);
  std::shared_ptr<Lexicon> LoadLexicon(const std::filesystem::path& folder, bool may_be_missing);
  Dictionary& UserDictionary(uint32_t key, int32_t sub_id);
  // Notes the word's present state before it changes in memory.
  void NoteChange(const Dictionary& dictionary, std::u16string_view headword,
                  std::u16string_view reading);

  std::filesystem::path base_folder_;
  SourceLanguage source_;
  TargetLanguage target_;
  std::unique_ptr<MorphemeAnalyzer> analyzer_;  // Japanese only
  std::map<uint32_t, Instance> instances_;
  std::map<std::filesystem::path, CachedLexicon> lexicons_;
  // Per user folder, its changes since its file was last written, oldest first.
  std::map<std::filesystem::path, std::vector<UnsavedChange>> unsaved_;
  std::map<std::filesystem::path, std::shared_ptr<LearnedChoices>> learned_;
  std::shared_ptr<LearnedChoices> session_choices_ = std::make_shared<LearnedChoices>();
};

}  // namespace pellam::standins
