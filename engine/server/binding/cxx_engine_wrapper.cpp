/*
 * Drives the main engine library through its exported functions, with a key naming the instance
 * each call works on. The constructor loads the library and starts its session;
 * OpenEngineWithDictionaries then has to open a key before sentences are translated or words
 * looked up under it. Translation and lookup hand the library zeroed areas and unpack what comes
 * back into records. Alternates and learning both translate the sentence again, find the word's
 * record at a position and look that word up, so the two count translations alike. The translation
 * areas and the list of dictionary kinds belong to the object and not to a key, so calls must not
 * overlap, and dictionary indexes follow the style opened last.
 */
#include "engine/server/binding/cxx_engine_wrapper.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <system_error>

#include "common/languages/code_page_conversion.h"
#include "common/paths/user_data_paths.h"
#include "engine/server/binding/engine_word_records.h"
#include "engine/server/binding/stdfile_tool.h"
#include "platform/com/com_guard.h"
#include "platform/fs/file_paths.h"

namespace pellam::engine {

// An owned copy of one translation: the text up to its first NUL and the unpacked records. It
// stays valid when the next Translate overwrites the member areas it was built from.
struct CxXEngineWrapper::RawTranslation {
  std::u16string output;
  std::vector<EngineWordRecord> records;
};

namespace {

// Capacity in UTF-16 units. The last unit is forced to NUL after the call, so at most 4095 units
// of translation come back.
constexpr int32_t kOutputUnits = 4096;
constexpr int32_t kPinyinUnits = 6000;
constexpr int32_t kUserKind = 3;
constexpr std::size_t kMaxWordPosNames = 12;
constexpr std::u16string_view kNamesSeparator = u";;";

// Japanese words starting with kana, an ASCII digit or letter are looked up
// by reading.
bool LooksUpByReading(std::u16string_view word) {
  // front() on an empty view is undefined, so this test has to come first.
  if (word.empty()) return false;
  const char16_t c = word.front();
  // The kana range takes in hiragana and katakana but not the half-width or full-width forms near
  // U+FF00. A word starting with カ (U+30AB) goes by reading, one starting with 漢 (U+6F22) by
  // headword.
  return (c >= 0x3041 && c <= 0x30FE) || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z');
}

struct LookupKeys {
  std::u16string headword;
  std::u16string reading;
};

// Fills one key and leaves the other empty. In a build whose source words are not Japanese even
// "abc" goes in as a headword.
LookupKeys KeysForWord(std::u16string_view word, bool japanese_words) {
  if (japanese_words && LooksUpByReading(word)) return {u"", std::u16string(word)};
  return {std::u16string(word), u""};
}

// The library's part-of-speech codes of names joined by ";;": a word keeps
// up to twelve; unused places stay 0.
std::array<int32_t, kMaxWordPosNames> PosCodesOf(std::u16string_view pos_names) {
  std::array<int32_t, kMaxWordPosNames> codes{};
  std::size_t count = 0;
  std::u16string_view rest = pos_names;
  // "Noun;;Verb" gives the code of "Noun" in place 0 and leaves "Verb"; no separator is found in
  // that, so the whole rest becomes place 1 and the loop ends. The count is tested before each
  // write, so a thirteenth name is dropped and cannot run past the array.
  for (std::size_t at; count < codes.size() && !rest.empty(); ++count) {
    at = rest.find(kNamesSeparator);
    codes[count] = PosNameToCode(rest.substr(0, at));
    rest = at == std::u16string_view::npos ? u"" : rest.substr(at + kNamesSeparator.size());
  }
  return codes;
}

// One batch call of the library (`location` names the call site in its
// failure): whether each word went in.
std::vector<bool> ChangeWords(uint32_t key, library::AddWordsM change,
                              const std::vector<library::UserWordM>& batch, int32_t location) {
  // Starting from -1 makes a word whose result the library leaves unwritten count as not gone in,
  // since only 0 means success.
  std::vector<int32_t> results(batch.size(), -1);
  CheckEngineResult(change(key, kUserKind, 0, batch.data(), static_cast<int32_t>(batch.size()),
                           results.data(), 0),
                    location);
  std::vector<bool> added;
  added.reserve(results.size());
  for (const int32_t result : results) added.push_back(result == 0);
  return added;
}

CxXEngineWrapper::LookupBuffer NewLookupBuffer() {
  return CxXEngineWrapper::LookupBuffer(kLookupBufferSize, 0);
}

// A user-dictionary word made from a looked-up entry: the translations of
// each named part of speech joined by ";", the groups by ";;".
UDWordEntry EntryFromLookup(const LookupEntry& entry, bool japanese_words) {
  // The numeric part of speech stays 0 because the entry may hold several; the names carry them
  // instead.
  UDWordEntry word{entry.headword, entry.reading, 0, u"", u""};
  for (const LookupSubEntry& sub : entry.sub_entries) {
    const std::u16string name = PosCodeToName(sub.pos_code, japanese_words);
    // The translations of such a group are skipped with its name, which keeps the names and the
    // groups of translations in step.
    if (name == u"Unknown") continue;
    if (!word.pos_names.empty()) {
      word.pos_names += kNamesSeparator;
      // Adds only one of the two separators; the loop below adds the other before the group's
      // first translation. Groups {a, b} and {c} grow as "a;b", "a;b;", "a;b;;c".
      word.translation += u';';
    }
    word.pos_names += name;
    for (const std::u16string& translation : sub.translations) {
      if (!word.translation.empty()) word.translation += u';';
      word.translation += translation;
    }
  }
  return word;
}

}  // namespace

// Reduces a reference to one path component without its last extension: "x/y/My.dic.zdu" gives
// "My.dic". Either slash counts as a separator. Callers join the result to a folder, so a name
// that would mean that folder itself or its parent gives nullopt.
std::optional<std::u16string> DictionaryBaseName(std::u16string_view reference) {
  const std::size_t slash = reference.find_last_of(u"/\\");
  std::u16string name(slash == std::u16string_view::npos ? reference : reference.substr(slash + 1));
  if (name != u"." && name != u"..") {
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.erase(dot);
  }
  // Tested after the cut because cutting can make these names: "..." loses its last dot and
  // becomes "..", and ".zdu" becomes empty.
  if (name.empty() || name == u"." || name == u"..") return std::nullopt;
  return name;
}

// The engine folder is built from the member because the parameter has already been moved from. A
// failed load leaves the constructor by exception, so an object that exists has a running session.
CxXEngineWrapper::CxXEngineWrapper(const EngineProfile& profile,
                                   std::filesystem::path program_folder)
    : profile_(profile),
      program_folder_(std::move(program_folder)),
      engine_folder_(program_folder_ / profile.engine_folder) {
  LoadEngineDll();
}

CxXEngineWrapper::~CxXEngineWrapper() {
  UnloadEngineDll();
}

// Works on a local library object and stores it in library_ as the last step. If an export or the
// session start raises, the local object unloads the library and library_ stays empty, so
// UnloadEngineDll cannot end a session that never began.
void CxXEngineWrapper::LoadEngineDll() {
  if (library_) return;
  std::optional<Library> library;
  try {
    // Only a failed load becomes EngineDLLNotFound; failures of the exports and of the session
    // start leave with their own exceptions.
    library.emplace(engine_folder_ / profile_.engine_library);
  } catch (const LibraryError&) {
    throw EngineDLLNotFound();
  }
  const Library& lib = *library;
  start_session_ = RequireExport<library::StartSession>(lib, "StartSession");
  end_session_ = RequireExport<library::EndSession>(lib, "EndSession");
  open_engine_ = RequireExport<library::OpenEngine>(lib, "OpenEngine");
  close_engine_ = RequireExport<library::CloseEngineM>(lib, "CloseEngineM");
  set_basic_dict_path_ = RequireExport<library::SetBasicDictPathM>(lib, "SetBasicDictPathM");
  set_user_dict_path_ = RequireExport<library::SetUserDictPathM>(lib, "SetUserDictPathM");
  set_prof_dict_path_ = RequireExport<library::SetProfDictPathM>(lib, "SetProfDictPathM");
  set_learning_path_ =
      RequireExport<library::SetUserLearningDataPath>(lib, "SetUserLearningDataPath");
  set_translation_option_ =
      RequireExport<library::SetTranslationOption3>(lib, "SetTranslationOption3");
  translate_sentence_ = RequireExport<library::TranslateSentence3>(lib, "TranslateSentence3");
  lookup_dictionary_ = RequireExport<library::LookupDictionary6>(lib, "LookupDictionary6");
  get_prev_next_ = RequireExport<library::GetPrevNextWordData3>(lib, "GetPrevNextWordData3");
  add_word_ = RequireExport<library::AddWordM>(lib, "AddWordM");
  delete_word_ = RequireExport<library::DeleteWordM>(lib, "DeleteWordM");
  add_words_ = RequireExport<library::AddWordsM>(lib, "AddWordsM");
  delete_words_ = RequireExport<library::DeleteWordsM>(lib, "DeleteWordsM");
  set_first_priority_ = RequireExport<library::SetUserFirstPriorityTranslation>(
      lib, "SetUserFirstPriorityTranslation");
  for (const char* unused :
       {"RemoveProfDictPathM", "GetProfDictPath", "ExtractSentenceWM", "SimpleTransSentM"}) {
    RequireExport<void*>(lib, unused);
  }
  // Other builds do not need this export. The pointer then stays unset, which ChineseToPinyin
  // answers with E_NOTIMPL.
  if (profile_.romanising) {
    chinese_to_pinyin_ =
        RequireExport<library::ChineseStrToPinyinM2>(lib, "ChineseStr_to_PinyinM2");
  }

  const std::u16string base = (engine_folder_ / "DCT").u16string();
  std::u16string technical;
  // A romanising session gets the basic dictionary only.
  for (const char* folder : {"Chemical", "Computer", "Finance", "Mechanic", "Medical"}) {
    if (profile_.romanising) break;
    if (!technical.empty()) technical += u';';
    technical += (engine_folder_ / folder).u16string();
  }
  // Without a cooperating folder both strings stay empty, and the session is given empty strings,
  // not null pointers.
  std::u16string cooperating_library;
  std::u16string cooperating_dictionary;
  if (!profile_.cooperating_folder.empty()) {
    const std::filesystem::path folder = program_folder_ / profile_.cooperating_folder;
    cooperating_library = (folder / profile_.cooperating_library).u16string();
    cooperating_dictionary = (folder / "DCT").u16string();
  }
  CheckEngineResult(start_session_(base.c_str(), technical.c_str(), cooperating_library.c_str(),
                                   cooperating_dictionary.c_str()),
                    590);
  library_ = std::move(library);
}

// The session ends first because end_session_ points into the library that reset() unloads. A
// second call finds library_ empty and does nothing.
void CxXEngineWrapper::UnloadEngineDll() {
  if (library_) {
    end_session_();
    library_.reset();
  }
}

// Opens the instance, then gives it the basic, technical and user dictionaries, the learning
// folder and the options, in that order. A failure part way raises with the instance still open,
// so the caller has to follow it with CloseEngine for the same key.
void CxXEngineWrapper::OpenEngineWithDictionaries(uint32_t key,
                                                  const std::vector<std::u16string>& technical,
                                                  const std::vector<std::u16string>& user,
                                                  std::u16string_view learning,
                                                  const std::vector<int32_t>& kinds, int32_t option,
                                                  bool flag) {
  // Replaces the list for the whole object, whatever the key. FindDictionaryIndex answers from the
  // latest opening, even when it serves a call for an instance opened earlier.
  kinds_ = kinds;
  const int32_t opened = open_engine_(key);
  // Both 0 and 3 let the opening go on; any other result is raised.
  if (opened != 0 && opened != 3) throw EngineError(opened, 673);
  // A dictionary the library cannot open is named in the failure.
  const auto check_dictionary = [](int32_t result, int32_t location, const std::string& folder) {
    if (result != 0) throw EngineError(result, location, AnsiToWide(folder, 0));
  };
  const std::string base = WideToAnsiString((engine_folder_ / "DCT").u16string());
  check_dictionary(set_basic_dict_path_(key, base.c_str()), 680, base);
  // A romanising instance is given no other dictionary and no learning data:
  // a style that names a learning folder gets an empty one.
  if (profile_.romanising) {
    if (!learning.empty()) CheckEngineResult(set_learning_path_(key, u""), 716);
    set_translation_option_(key, 1, 0, 0, 0, 0, 0, option, 0, flag ? 1 : 0);
    return;
  }
  for (const std::u16string& reference : technical) {
    // One reference can stand for several folders. It can also stand for none, and then nothing is
    // opened and nothing is raised.
    for (const std::string& folder : TechnicalDictionaryFolders(reference)) {
      check_dictionary(set_prof_dict_path_(key, folder.c_str(), -1), 691, folder);
    }
  }
  for (const std::u16string& reference : user) {
    const std::string folder = UserDictionaryFolder(reference);
    // An empty path means the reference leads to no usable item; it is passed over so that the
    // style still opens.
    if (!folder.empty()) check_dictionary(set_user_dict_path_(key, folder.c_str()), 704, folder);
  }
  if (!learning.empty()) {
    const std::u16string folder = LearningFolder(learning);
    if (!folder.empty()) CheckEngineResult(set_learning_path_(key, folder.c_str()), 716);
  }
  set_translation_option_(key, 1, 0, 0, 0, 0, 0, option, 0, flag ? 1 : 0);
}

// The library's result is not looked at, so closing raises nothing here even after an opening that
// failed half way.
void CxXEngineWrapper::CloseEngine(uint32_t key) {
  close_engine_(key);
}

// The place of a kind in the style's list, counted from 0: with kinds {1, 5, 3}, kind 3 gives 2. A
// repeated kind gives its first place, and an absent one kNoDictionary.
int32_t CxXEngineWrapper::FindDictionaryIndex(int32_t kind) const {
  const auto found = std::find(kinds_.begin(), kinds_.end(), kind);
  return found == kinds_.end() ? kNoDictionary : static_cast<int32_t>(found - kinds_.begin());
}

CxXEngineWrapper::RawTranslation CxXEngineWrapper::Translate(uint32_t key,
                                                             std::u16string_view sentence) {
  // The library is handed zeroed areas, as fresh ones would be.
  words_.assign(kWordBufferSize, 0);
  output_.assign(kOutputUnits, u'\0');
  records_.resize(kMaxWordRecords);
  // The copy supplies the terminating NUL that a string view does not promise and the library's
  // pointer argument relies on.
  const std::u16string input(sentence);
  const int32_t result =
      translate_sentence_(key, input.c_str(), output_.data(), kOutputUnits, words_.data(),
                          static_cast<int32_t>(words_.size()), 0, 0, 0, 0, 0);
  if (result != 0) throw EngineError(result, 0);
  // The text is read up to its first NUL below, so one must exist even when the library filled the
  // whole area.
  output_.back() = u'\0';
  int count = 0;
  UnpackEngineWordRecords(words_, count, kMaxWordRecords, records_);
  // Only the first `count` records belong to this sentence; later slots of the reused vector may
  // hold anything. The records are moved out, so records_ must not be read after this until it is
  // unpacked into again.
  return RawTranslation{std::u16string(output_.data()),
                        {std::make_move_iterator(records_.begin()),
                         std::make_move_iterator(records_.begin() + count)}};
}

// Turns a failure into a returned exception, with the untranslated sentence as the result, so the
// caller always has text to show. The prefix itself is not written to the result; only its length
// is used, to shift the word positions.
std::exception_ptr CxXEngineWrapper::TranslateWithWordData(uint32_t key,
                                                           std::u16string_view sentence,
                                                           std::u16string& result,
                                                           std::u16string_view prefix,
                                                           WordAlignments& words) {
  try {
    RawTranslation raw = Translate(key, sentence);
    result = raw.output;
    const auto base = static_cast<int64_t>(prefix.size());
    for (const EngineWordRecord& record : raw.records) {
      const int64_t source_start = base + record.source_start;
      // Record ends are inclusive, hence the 1: start 3 and end 5 make length 3, and a prefix of
      // 10 units moves the start to 13. The sums are made in 64 bits so that they cannot overflow
      // before the range check.
      const int64_t source_length = int64_t{record.source_end} - record.source_start + 1;
      const int64_t target_start = base + record.target_start;
      const int64_t target_length = int64_t{record.target_end} - record.target_start + 1;
      // Ranges that end before they start or reach past either text are dropped.
      if (source_length < 1 || target_length < 1 ||
          source_start + source_length > base + static_cast<int64_t>(sentence.size()) ||
          target_start + target_length > base + static_cast<int64_t>(result.size())) {
        continue;
      }
      const int32_t index = FindDictionaryIndex(record.dictionary_kind);
      // A word from a dictionary kind the style does not list gets no word record, though its
      // translation stays in the text.
      if (index == kNoDictionary) continue;
      WordAlignment word(
          {{static_cast<int32_t>(source_start), static_cast<int32_t>(source_length)}},
          {{static_cast<int32_t>(target_start), static_cast<int32_t>(target_length)}}, nullptr);
      word.SetSourcePOS(record.SignedPos());
      word.SetDictID(index);
      words.push_back(std::move(word));
    }
    return nullptr;
  } catch (...) {
    result = sentence;
    return std::current_exception();
  }
}

// Takes the first record that covers the position, which counts from the sentence's start without
// any prefix. If that record reaches past either text the answer is null and no later record is
// tried. The pointer goes into `raw` and is valid only while that lives.
const EngineWordRecord* CxXEngineWrapper::RecordAt(const RawTranslation& raw,
                                                   std::u16string_view sentence, int32_t position) {
  const auto covers = [position](const EngineWordRecord& r) {
    return r.source_start <= position && r.source_end >= position;
  };
  const auto found = std::find_if(raw.records.begin(), raw.records.end(), covers);
  if (found == raw.records.end()) return nullptr;
  if (found->source_end + 1u > sentence.size() || found->target_end + 1u > raw.output.size()) {
    return nullptr;
  }
  return &*found;
}

// Prefers the headword and reading the engine gave with the word; the text as it stood in the
// sentence serves only when both are empty. The lookup is exact, and nullopt means that the
// library reported a failure.
std::optional<CxXEngineWrapper::LookupBuffer> CxXEngineWrapper::LookupForRecord(
    uint32_t key, const EngineWordRecord& record) {
  LookupKeys keys{record.headword, record.reading};
  if (keys.headword.empty() && keys.reading.empty()) {
    keys = KeysForWord(record.source_text, profile_.japanese_source_words);
  }
  LookupBuffer buffer = NewLookupBuffer();
  if (lookup_dictionary_(key, keys.headword.c_str(), keys.reading.c_str(), 4, 0, 1, buffer.data(),
                         0, 0) != 0) {
    return std::nullopt;
  }
  return buffer;
}

// The order of the list is a contract with LearnChoice, which finds a choice by counting through
// the same entries with the same part-of-speech test. A change of filter or order here has to be
// made there too.
std::vector<AlternateTranslation> CxXEngineWrapper::GetAlternateWords(uint32_t key,
                                                                      std::u16string_view sentence,
                                                                      int32_t position) {
  std::vector<AlternateTranslation> alternates;
  try {
    const RawTranslation raw = Translate(key, sentence);
    const EngineWordRecord* record = RecordAt(raw, sentence, position);
    if (record == nullptr) return alternates;
    const std::optional<LookupBuffer> buffer = LookupForRecord(key, *record);
    if (!buffer) return alternates;
    for (const LookupEntry& entry : ReadLookupResult(*buffer)) {
      for (const LookupSubEntry& sub : entry.sub_entries) {
        // For a noun, the entries noun {a, b}, verb {c} and noun {d} give a, b, d, so choice 2
        // means d.
        if (sub.pos_code != record->SignedPos()) continue;
        for (const std::u16string& translation : sub.translations) {
          // A translation whose kind the style does not list is still offered, with kNoDictionary
          // as its index; dropping it would shift the choices after it.
          alternates.push_back({translation, FindDictionaryIndex(entry.dictionary_kind)});
        }
      }
    }
  } catch (...) {
    // Alternates end quietly with what was collected.
  }
  return alternates;
}

// Repeats the translation and lookup of GetAlternateWords, then marks the chosen translation as
// first priority and clears the marks of the word's other groups of that part of speech.
void CxXEngineWrapper::LearnChoice(uint32_t key, std::u16string_view sentence, int32_t position,
                                   int32_t choice) {
  try {
    const RawTranslation raw = Translate(key, sentence);
    const EngineWordRecord* record = RecordAt(raw, sentence, position);
    if (record == nullptr) return;
    const std::optional<LookupBuffer> buffer = LookupForRecord(key, *record);
    if (!buffer) return;
    const std::vector<LookupEntry> entries = ReadLookupResult(*buffer);
    // A choice beyond the word's translations (the dictionaries changed since
    // the alternates were made) would only clear the marks: change nothing.
    int32_t offered = 0;
    for (const LookupEntry& entry : entries) {
      for (const LookupSubEntry& sub : entry.sub_entries) {
        if (sub.pos_code == record->SignedPos()) {
          offered += static_cast<int32_t>(sub.translations.size());
        }
      }
    }
    if (choice < 0 || choice >= offered) return;
    // Runs on across groups and entries without a reset. With nouns {a, b} and {d} and choice 2, a
    // and b take 0 and 1, and d matches at 2.
    int32_t counted = 0;
    for (const LookupEntry& entry : entries) {
      for (const LookupSubEntry& sub : entry.sub_entries) {
        if (sub.pos_code != record->SignedPos()) continue;
        const std::u16string* chosen = nullptr;
        for (const std::u16string& translation : sub.translations) {
          if (counted++ == choice) {
            chosen = &translation;
          } else if (sub.first_priority != 0) {
            // A null translation clears the mark. Groups without a mark are left alone, which
            // saves calls that would change nothing.
            set_first_priority_(key, entry.headword.c_str(), entry.reading.c_str(),
                                entry.dictionary_kind, entry.dictionary_sub_id, sub.pos_code,
                                nullptr);
          }
        }
        // Set only after the group's loop: the clearing calls name the same group, so one made for
        // a later translation would wipe out a mark set earlier.
        if (chosen != nullptr) {
          set_first_priority_(key, entry.headword.c_str(), entry.reading.c_str(),
                              entry.dictionary_kind, entry.dictionary_sub_id, sub.pos_code,
                              chosen->c_str());
        }
      }
    }
  } catch (...) {
    // Learning is a preference only; a failure changes nothing.
  }
}

// Shares output_ with Translate and returns a copy. Raises E_NOTIMPL when the export was not
// loaded, and the engine's failure otherwise.
std::u16string CxXEngineWrapper::ChineseToPinyin(uint32_t key, std::u16string_view run) {
  if (chinese_to_pinyin_ == nullptr) throw HresultException(E_NOTIMPL);
  const std::u16string input(run);
  output_.assign(kPinyinUnits, u'\0');
  CheckEngineResult(chinese_to_pinyin_(key, input.c_str(), output_.data(), kPinyinUnits, 1), 0);
  output_.back() = u'\0';
  return std::u16string(output_.data());
}

// Gives one entry for each translation, each with its own part of speech, unlike
// WalkUserDictionary, which joins a word's translations into one entry.
std::vector<UDWordEntry> CxXEngineWrapper::LookupDictionary(uint32_t key, std::u16string_view word,
                                                            int32_t selector, bool exact) {
  std::vector<UDWordEntry> found;
  std::vector<LookupKeys> tried{KeysForWord(word, profile_.japanese_source_words)};
  // A word the rule looks up by reading is also a spelling: a headword
  // written in kana (a katakana loanword) is found by it too.
  if (exact && !word.empty() && tried.front().headword.empty())
    tried.push_back({std::u16string(word), u""});
  std::vector<std::pair<std::u16string, std::u16string>> seen;
  for (const LookupKeys& keys : tried) {
    LookupBuffer buffer = NewLookupBuffer();
    if (lookup_dictionary_(key, keys.headword.c_str(), keys.reading.c_str(), selector, 0,
                           exact ? 1 : 0, buffer.data(), 1, 0) != 0) {
      // A failed lookup is treated as no match, so the second key still gets its turn.
      continue;
    }
    for (const LookupEntry& entry : ReadLookupResult(buffer)) {
      // An entry both keys find is given once.
      if (std::ranges::find(seen, std::pair(entry.headword, entry.reading)) != seen.end()) continue;
      seen.emplace_back(entry.headword, entry.reading);
      for (const LookupSubEntry& sub : entry.sub_entries) {
        for (const std::u16string& translation : sub.translations) {
          found.push_back({entry.headword, entry.reading, sub.pos_code, translation,
                           PosCodeToName(sub.pos_code, profile_.japanese_source_words)});
        }
      }
    }
  }
  return found;
}

// The result of the addition is not reported; WalkUserDictionary learns whether it worked by
// looking the marker up again.
void CxXEngineWrapper::AddMarkerWord(uint32_t key) {
  const EngineProfile::AnchorWord& anchor = profile_.enumeration_anchor;
  AddWord(key, {std::u16string(anchor.headword), std::u16string(anchor.reading), 1,
                std::u16string(anchor.translation), u"Noun"});
}

// Deletion goes by headword and reading alone, so the translation and names can stay empty.
void CxXEngineWrapper::DeleteMarkerWord(uint32_t key) {
  const EngineProfile::AnchorWord& anchor = profile_.enumeration_anchor;
  DeleteWord(key, {std::u16string(anchor.headword), std::u16string(anchor.reading), 1, u"", u""});
}

// Besides the answer, this leaves the marker's lookup data in `buffer`, which is the position the
// walk steps from.
bool CxXEngineWrapper::FindMarkerWord(uint32_t key, LookupBuffer& buffer) {
  buffer.assign(kLookupBufferSize, 0);
  const EngineProfile::AnchorWord& anchor = profile_.enumeration_anchor;
  const std::u16string headword(anchor.headword);
  const std::u16string reading(anchor.reading);
  return lookup_dictionary_(key, headword.c_str(), reading.c_str(), kUserKind, 0, 1, buffer.data(),
                            1, 0) == 0;
}

// Clears `next` before the call, so it must not be the same buffer as `current`. The walk goes on
// while the result is 0.
int32_t CxXEngineWrapper::GetPrevNextWordData(uint32_t key, const LookupBuffer& current,
                                              int32_t direction, LookupBuffer& next) {
  next.assign(kLookupBufferSize, 0);
  return get_prev_next_(key, current.data(), direction, next.data(), 0);
}

// Lists the words found stepping from the marker in direction 1, nearest first, then those in
// direction 2. The marker itself is not listed. A build without an anchor word gets an empty list.
std::vector<UDWordEntry> CxXEngineWrapper::WalkUserDictionary(uint32_t key) {
  std::vector<UDWordEntry> words;
  const EngineProfile::AnchorWord& anchor = profile_.enumeration_anchor;
  if (anchor.headword.empty() && anchor.reading.empty()) return words;
  // The walk starts at the marker word; one added for the walk is deleted
  // after it, so the dictionary is left as it was.
  LookupBuffer marker;
  const bool add_marker = !FindMarkerWord(key, marker);
  if (add_marker) AddMarkerWord(key);
  // Deletes the marker on every way out after this point: the early return, the normal end and an
  // exception. It is active only when this walk added the marker, so a word that was already in
  // the dictionary is kept.
  struct MarkerRemover {
    CxXEngineWrapper& wrapper;
    uint32_t key;
    bool active;
    ~MarkerRemover() {
      if (active) wrapper.DeleteMarkerWord(key);
    }
  } remover{*this, key, add_marker};
  try {
    // Confirms that the addition worked and fills `marker`, which the first, failed lookup left
    // without an entry to start from.
    if (add_marker && !FindMarkerWord(key, marker)) return words;
    LookupBuffer current;
    LookupBuffer next;
    for (const int32_t direction : {1, 2}) {
      // Copied, not moved, because the second direction starts from the same marker.
      current = marker;
      while (GetPrevNextWordData(key, current, direction, next) == 0) {
        const std::vector<LookupEntry> entries = ReadLookupResult(next);
        // A step that returns no entry cannot be walked from.
        if (entries.empty()) break;
        words.push_back(EntryFromLookup(entries.front(), profile_.japanese_source_words));
        // Makes the word just found the new position and hands its old buffer back as `next`,
        // which the following step clears.
        current.swap(next);
      }
    }
  } catch (const std::bad_alloc&) {
    // When memory runs out the list is emptied, so a caller does not take part of the dictionary
    // for the whole.
    words.clear();
  }
  return words;
}

// The parts of speech come from the names; the entry's numeric code is not used. Returns false
// when the library refuses the word, without raising.
bool CxXEngineWrapper::AddWord(uint32_t key, const UDWordEntry& entry) {
  const std::array<int32_t, kMaxWordPosNames> codes = PosCodesOf(entry.pos_names);
  return add_word_(key, entry.headword.c_str(), entry.reading.c_str(), kUserKind, 0, codes.data(),
                   entry.translation.c_str(), 0, 1) == 0;
}

bool CxXEngineWrapper::DeleteWord(uint32_t key, const UDWordEntry& entry) {
  return delete_word_(key, entry.headword.c_str(), entry.reading.c_str(), kUserKind, 0) == 0;
}

std::vector<bool> CxXEngineWrapper::AddWords(uint32_t key, std::span<const UDWordEntry> words) {
  std::vector<std::array<int32_t, kMaxWordPosNames>> codes;
  codes.reserve(words.size());
  // All codes are in place before the batch below takes pointers into this vector; growing it
  // afterwards could move the arrays and leave those pointers dangling. The strings likewise stay
  // owned by `words`, which has to outlive the call.
  for (const UDWordEntry& word : words) codes.push_back(PosCodesOf(word.pos_names));
  std::vector<library::UserWordM> batch;
  batch.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    batch.push_back({words[i].headword.c_str(), words[i].reading.c_str(), codes[i].data(),
                     words[i].translation.c_str()});
  }
  return ChangeWords(key, add_words_, batch, 752);
}

std::vector<bool> CxXEngineWrapper::DeleteWords(uint32_t key, std::span<const UDWordEntry> words) {
  std::vector<library::UserWordM> batch;
  batch.reserve(words.size());
  for (const UDWordEntry& word : words) {
    batch.push_back({word.headword.c_str(), word.reading.c_str(), nullptr, nullptr});
  }
  return ChangeWords(key, delete_words_, batch, 753);
}

// An empty batch whose last argument is 1, where the batches above pass 0: it adds nothing and
// only has the earlier changes written.
void CxXEngineWrapper::SaveUserWords(uint32_t key) {
  CheckEngineResult(add_words_(key, kUserKind, 0, nullptr, 0, nullptr, 1), 754);
}

void CxXEngineWrapper::DeleteDataFolderFiles(uint32_t, std::u16string_view reference) {
  const std::string folder = UserDictionaryFolder(reference);
  if (folder.empty()) return;
  std::error_code error;
  // The paths are gathered first and removed afterwards, because removing files while the iterator
  // is on the folder leaves open what it visits next. Subfolders stay, and a file that cannot be
  // removed is passed over.
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_directory(error)) files.push_back(it->path());
  }
  for (const std::filesystem::path& file : files) std::filesystem::remove(file, error);
}

int32_t CxXEngineWrapper::NumberOfEntries(uint32_t, std::u16string_view) const {
  return -1;
}

// Each line of the map holds a folder name, a tab and a reference. For the reference "MED01" the
// line "Medical<tab>MED01" gives the folder Medical under the engine folder. The match is exact
// and takes case into account, and matching lines give their folders in file order.
std::vector<std::string> CxXEngineWrapper::TechnicalDictionaryFolders(
    std::u16string_view reference) const {
  std::vector<std::string> folders;
  std::vector<std::string> lines;
  const std::u16string map = profile_.TechnicalFolderMapName();
  if (!map.empty()) StdfileTool().ReadLines(program_folder_ / map, lines);
  const std::string wanted = WideToAnsiString(reference);
  for (const std::string& line : lines) {
    const std::size_t tab = line.find('\t');
    // The missing tab is tested first, since npos + 1 wraps to 0 and would compare the whole line.
    // An empty reference is refused, or it would match a line that ends in its tab.
    if (tab == std::string::npos || line.compare(tab + 1, std::string::npos, wanted) != 0 ||
        wanted.empty()) {
      continue;
    }
    const std::optional<std::u16string> name =
        DictionaryBaseName(AnsiToWide(line.substr(0, tab), 0));
    if (!name) continue;
    const std::filesystem::path candidate = ResolvePathIgnoringCase(engine_folder_ / *name);
    std::error_code error;
    // A mapped folder that is not on disk is left out instead of failing the opening later.
    if (std::filesystem::is_directory(candidate, error)) {
      folders.push_back(WideToAnsiString(candidate.u16string()));
    }
  }
  return folders;
}

// Builds data folder / subfolder / base name + extension: "x/Mine.dat" with "Dict" and ".ext" ends
// in Dict/Mine.ext. The item need not exist. An empty string means that the reference has no
// usable name or that there is no user data folder, and callers must test for it before using the
// path.
std::string CxXEngineWrapper::UserDataPath(std::u16string_view reference,
                                           std::string_view subfolder,
                                           std::string_view extension) const {
  const std::optional<std::u16string> name = DictionaryBaseName(reference);
  if (!name) return {};
  if (profile_.pair.user_data_folder.empty()) return {};
  const std::string data = GetUserDataFolder(profile_.pair.user_data_folder);
  if (data.empty()) return {};
  // An existing item of the name in another case is the same item.
  return ResolvePathIgnoringCase(std::filesystem::path(data) / subfolder /
                                 (WideToAnsiString(*name) + std::string(extension)))
      .string();
}

// Gives a file or a folder, depending on the build. With a user dictionary folder in the profile
// it is an existing file, or empty; otherwise it is a folder of the reference's name, created here
// when missing.
std::string CxXEngineWrapper::UserDictionaryFolder(std::u16string_view reference) const {
  if (!profile_.user_dictionary_folder.empty()) {
    // The catalogue's file; a style naming one that is gone opens none.
    const std::string file = UserDataPath(reference, profile_.user_dictionary_folder,
                                          ".zdu" + std::string(profile_.pair.pair_suffix));
    std::error_code error;
    return !file.empty() && std::filesystem::is_regular_file(file, error) ? file : std::string();
  }
  const std::string folder = UserDataPath(reference, "", "");
  if (!folder.empty()) CreateDirectoryPath(folder);
  return folder;
}

// A profile without a learning folder of its own keeps the learning data at the user dictionary's
// path. The result is widened because the library takes this path in UTF-16, while the dictionary
// paths go in as narrow strings.
std::u16string CxXEngineWrapper::LearningFolder(std::u16string_view value) const {
  const std::string folder = profile_.learning_folder.empty()
                                 ? UserDictionaryFolder(value)
                                 : UserDataPath(value, profile_.learning_folder, "");
  if (folder.empty()) return {};
  CreateDirectoryPath(folder);
  return AnsiToWide(folder, 0);
}

}  // namespace pellam::engine
