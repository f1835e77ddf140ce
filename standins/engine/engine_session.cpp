#include "standins/engine/engine_session.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/fs/atomic_file.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"
#include "standins/common/sdk_result.h"

namespace pellam::standins {
namespace {

constexpr char kLexiconFile[] = "lexicon.txt";

bool IsDirectory(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error);
}

// The translation a word gets: the learned choice of the first sense that
// has one, else the first translation of the first sense.
std::pair<const LexiconSense*, const std::u16string*> ChooseTranslation(
    const LexiconEntry& entry, DictionaryKind kind, const LearnedChoices& choices) {
  for (const auto& sense : entry.senses) {
    const std::u16string* chosen = choices.Find(kind, entry.headword, entry.reading, sense.pos);
    if (chosen == nullptr) continue;
    auto it = std::find(sense.translations.begin(), sense.translations.end(), *chosen);
    if (it != sense.translations.end()) return {&sense, &*it};
  }
  const LexiconSense& first = entry.senses.front();
  return {&first, &first.translations.front()};
}

// A space or control character: blanks make words of their own.
bool IsBlank(char16_t unit) {
  return IsSpace(unit) || IsCntrl(unit);
}

// Copies the units [start, end) of the sentence, which no dictionary
// translates, to the translation and makes them words: each punctuation mark
// or symbol is a word, and so is each run of blanks and each run of other
// units, cut where a dictionary word would end but never inside a surrogate
// pair. Blanks are words too, so that they keep their own place in markup.
void PassThrough(std::u16string_view sentence, size_t start, size_t end, Translation& result) {
  size_t position = start;
  while (position < end) {
    char16_t unit = sentence[position];
    size_t word_end = position + 1;
    if (!IsPunct(unit)) {
      bool blank = IsBlank(unit);
      while (word_end < end && word_end - position < Lexicon::kMaxWordUnits &&
             !IsPunct(sentence[word_end]) && IsBlank(sentence[word_end]) == blank) {
        ++word_end;
      }
      if (word_end < end && IsLowSurrogate(sentence[word_end]) &&
          IsHighSurrogate(sentence[word_end - 1]) && word_end - position > 1) {
        --word_end;
      }
    }
    std::u16string_view word = sentence.substr(position, word_end - position);
    result.words.push_back({position, word.size(), result.text.size(), word.size(), nullptr,
                            nullptr, word, kSystemDictionary, 0});
    result.text += word;
    position = word_end;
  }
}

// Adds the folder's dictionary to the list, or refreshes it when the folder
// is there already.
template <typename Dictionary>
void PutDictionary(std::vector<Dictionary>& list, const std::filesystem::path& folder,
                   std::shared_ptr<Lexicon> lexicon) {
  for (auto& dictionary : list) {
    if (dictionary.folder == folder) {
      dictionary.lexicon = std::move(lexicon);
      return;
    }
  }
  list.push_back({folder, std::move(lexicon)});
}

// The open instance under the key, from a const or non-const map.
template <typename Map>
auto& FindInstance(Map& instances, uint32_t key) {
  auto it = instances.find(key);
  if (it == instances.end()) throw SdkError(kUnknownKey, "no engine open under the key");
  return it->second;
}

}  // namespace

EngineSession::EngineSession(std::filesystem::path base_folder)
    : base_folder_(std::move(base_folder)) {
  LoadLexicon(base_folder_, false);
}

bool EngineSession::OpenEngine(uint32_t key) {
  if (auto it = instances_.find(key); it != instances_.end()) {
    ++it->second.open_count;
    return false;
  }
  Instance instance;
  instance.system = {base_folder_, LoadLexicon(base_folder_, false)};
  instance.choices = session_choices_;
  instances_.emplace(key, std::move(instance));
  return true;
}

void EngineSession::CloseEngine(uint32_t key) {
  Instance& instance = Get(key);
  if (--instance.open_count == 0) instances_.erase(key);
}

void EngineSession::CheckKey(uint32_t key) const {
  Get(key);
}

void EngineSession::SetBasicDictionary(uint32_t key, const std::filesystem::path& folder) {
  Instance& instance = Get(key);
  instance.system = {folder, LoadLexicon(folder, false)};
}

void EngineSession::AddTechnicalDictionary(uint32_t key, const std::filesystem::path& folder) {
  Instance& instance = Get(key);
  PutDictionary(instance.technical, folder, LoadLexicon(folder, false));
}

void EngineSession::RemoveTechnicalDictionary(uint32_t key, const std::filesystem::path& folder) {
  auto& technical = Get(key).technical;
  auto it = std::find_if(technical.begin(), technical.end(),
                         [&](const Dictionary& dictionary) { return dictionary.folder == folder; });
  if (it == technical.end()) throw SdkError(kNotFound, "no such technical dictionary");
  technical.erase(it);
}

std::vector<std::filesystem::path> EngineSession::TechnicalFolders(uint32_t key) const {
  std::vector<std::filesystem::path> folders;
  for (const auto& dictionary : Get(key).technical) folders.push_back(dictionary.folder);
  return folders;
}

void EngineSession::AddUserDictionary(uint32_t key, const std::filesystem::path& folder) {
  Instance& instance = Get(key);
  if (!IsDirectory(folder)) throw SdkError(kFileError, "no user folder " + folder.string());
  PutDictionary(instance.user, folder, LoadLexicon(folder, true));
}

void EngineSession::SetLearningFolder(uint32_t key, const std::filesystem::path& folder) {
  Instance& instance = Get(key);
  auto& choices = learned_[folder];
  if (!choices) {
    try {
      choices = std::make_shared<LearnedChoices>(folder);
    } catch (...) {
      learned_.erase(folder);
      throw;
    }
  }
  instance.choices = choices;
}

Translation EngineSession::Translate(uint32_t key, std::u16string_view sentence) const {
  if (sentence.size() > kMaxSentenceUnits) throw SdkError(kTooLong, "sentence too long");
  const Instance& instance = Get(key);
  struct Source {
    const Dictionary* dictionary;
    DictionaryKind kind;
    uint8_t sub_id;
  };
  std::vector<Source> sources;
  size_t longest = 0;
  auto add = [&](const Dictionary& dictionary, DictionaryKind kind, size_t sub_id) {
    sources.push_back({&dictionary, kind, static_cast<uint8_t>(sub_id)});
    longest = std::max(longest, dictionary.lexicon->max_headword_units());
  };
  for (size_t i = 0; i < instance.user.size(); ++i) add(instance.user[i], kUserDictionary, i);
  for (size_t i = 0; i < instance.technical.size(); ++i) {
    add(instance.technical[i], kTechnicalDictionary, i);
  }
  add(instance.system, kSystemDictionary, 0);

  Translation result;
  size_t position = 0;
  size_t unmatched = 0;  // start of the units no dictionary has matched yet
  while (position < sentence.size()) {
    const LexiconEntry* entry = nullptr;
    const Source* source = nullptr;
    size_t length = std::min(longest, sentence.size() - position);
    for (; length > 0 && entry == nullptr; --length) {
      std::u16string_view word = sentence.substr(position, length);
      for (const auto& candidate : sources) {
        entry = candidate.dictionary->lexicon->FindHeadword(word);
        if (entry != nullptr) {
          source = &candidate;
          break;
        }
      }
    }
    if (entry == nullptr) {
      ++position;
      continue;
    }
    PassThrough(sentence, unmatched, position, result);
    ++length;  // the loop stepped past the length that matched
    auto [sense, translation] = ChooseTranslation(*entry, source->kind, *instance.choices);
    result.words.push_back({position, length, result.text.size(), translation->size(), entry, sense,
                            *translation, source->kind, source->sub_id});
    result.text += *translation;
    position += length;
    unmatched = position;
  }
  PassThrough(sentence, unmatched, position, result);
  return result;
}

std::vector<LookupHit> EngineSession::Lookup(uint32_t key, std::u16string_view headword_key,
                                             std::u16string_view reading_key, int32_t selector,
                                             bool exact, size_t limit) const {
  if (selector < 1 || selector > 4) throw SdkError(kBadArgument, "bad selector");
  if (headword_key.empty() && reading_key.empty()) throw SdkError(kBadArgument, "no key");
  const Instance& instance = Get(key);
  std::vector<LookupHit> hits;
  auto search = [&](const Dictionary& dictionary, DictionaryKind kind, size_t sub_id) {
    if (hits.size() >= limit) return;
    for (const LexiconEntry* entry :
         dictionary.lexicon->Search(headword_key, reading_key, exact, limit - hits.size())) {
      hits.push_back({entry, kind, static_cast<uint8_t>(sub_id)});
    }
  };
  if (selector == kUserDictionary || selector == 4) {
    for (size_t i = 0; i < instance.user.size(); ++i) search(instance.user[i], kUserDictionary, i);
  }
  if (selector == kTechnicalDictionary || selector == 4) {
    for (size_t i = 0; i < instance.technical.size(); ++i) {
      search(instance.technical[i], kTechnicalDictionary, i);
    }
  }
  if (selector == kSystemDictionary || selector == 4) {
    search(instance.system, kSystemDictionary, 0);
  }
  return hits;
}

std::optional<LookupHit> EngineSession::Step(uint32_t key, std::u16string_view headword,
                                             std::u16string_view reading, int32_t kind,
                                             int32_t sub_id, bool forward) const {
  const Instance& instance = Get(key);
  const Dictionary* dictionary = nullptr;
  auto pick = [&](const std::vector<Dictionary>& list) {
    if (sub_id >= 0 && static_cast<size_t>(sub_id) < list.size()) dictionary = &list[sub_id];
  };
  if (kind == kSystemDictionary && sub_id == 0) dictionary = &instance.system;
  if (kind == kTechnicalDictionary) pick(instance.technical);
  if (kind == kUserDictionary) pick(instance.user);
  if (dictionary == nullptr) throw SdkError(kBadArgument, "no such dictionary");
  const LexiconEntry* entry = forward ? dictionary->lexicon->Next(headword, reading)
                                      : dictionary->lexicon->Previous(headword, reading);
  if (entry == nullptr) return std::nullopt;
  return LookupHit{entry, static_cast<DictionaryKind>(kind), static_cast<uint8_t>(sub_id)};
}

void EngineSession::PutUserWord(uint32_t key, int32_t sub_id, LexiconEntry entry) {
  Lexicon::Validate(entry);
  Dictionary& dictionary = UserDictionary(key, sub_id);
  Lexicon& lexicon = *dictionary.lexicon;
  std::optional<LexiconEntry> old;
  if (const LexiconEntry* existing = lexicon.Find(entry.headword, entry.reading)) old = *existing;
  std::u16string headword = entry.headword;
  std::u16string reading = entry.reading;
  lexicon.Put(std::move(entry));
  try {
    SaveUserDictionary(dictionary);
  } catch (...) {
    if (old) {
      lexicon.Put(std::move(*old));
    } else {
      lexicon.Remove(headword, reading);
    }
    throw;
  }
}

void EngineSession::DeleteUserWord(uint32_t key, int32_t sub_id, std::u16string_view headword,
                                   std::u16string_view reading) {
  Dictionary& dictionary = UserDictionary(key, sub_id);
  Lexicon& lexicon = *dictionary.lexicon;
  const LexiconEntry* existing = lexicon.Find(headword, reading);
  if (existing == nullptr) throw SdkError(kNotFound, "no such word");
  LexiconEntry old = *existing;
  lexicon.Remove(headword, reading);
  try {
    SaveUserDictionary(dictionary);
  } catch (...) {
    lexicon.Put(std::move(old));
    throw;
  }
}

void EngineSession::SetChoice(uint32_t key, int32_t kind, std::u16string_view headword,
                              std::u16string_view reading, int32_t pos,
                              std::optional<std::u16string_view> chosen) {
  Get(key).choices->Set(kind, headword, reading, pos, chosen);
}

EngineSession::Instance& EngineSession::Get(uint32_t key) {
  return FindInstance(instances_, key);
}

const EngineSession::Instance& EngineSession::Get(uint32_t key) const {
  return FindInstance(instances_, key);
}

EngineSession::Dictionary& EngineSession::UserDictionary(uint32_t key, int32_t sub_id) {
  auto& user = Get(key).user;
  if (sub_id < 0 || static_cast<size_t>(sub_id) >= user.size()) {
    throw SdkError(kBadArgument, "no such user dictionary");
  }
  return user[sub_id];
}

EngineSession::FileStamp EngineSession::StampOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  return {true, info.st_ino, info.st_size,
          int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::shared_ptr<Lexicon> EngineSession::LoadLexicon(const std::filesystem::path& folder,
                                                    bool may_be_missing) {
  std::filesystem::path file = folder / kLexiconFile;
  FileStamp stamp = StampOf(file);
  auto it = lexicons_.find(folder);
  if (it != lexicons_.end() && it->second.stamp == stamp) return it->second.lexicon;
  auto lexicon = std::make_shared<Lexicon>();
  if (stamp.exists) {
    auto bytes = ReadWholeFile(file);
    try {
      *lexicon = Lexicon::Parse(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const SdkError& error) {
      throw SdkError(kFileError, file.string() + ": " + error.what());
    }
  } else if (!may_be_missing) {
    throw SdkError(kFileError, "no dictionary " + file.string());
  }
  lexicons_[folder] = {stamp, lexicon};
  return lexicon;
}

void EngineSession::SaveUserDictionary(const Dictionary& dictionary) {
  std::filesystem::path file = dictionary.folder / kLexiconFile;
  WriteFileAtomically(file, dictionary.lexicon->Serialize());
  lexicons_[dictionary.folder] = {StampOf(file), dictionary.lexicon};
}

}  // namespace pellam::standins
