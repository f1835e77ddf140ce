#include "engine/server/binding/cxx_engine_lock.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "common/languages/chinese_script.h"
#include "common/paths/user_data_paths.h"
#include "common/style/preferences_accessor.h"
#include "engine/server/binding/cached_preferences.h"
#include "engine/server/binding/cxx_converter_engine.h"
#include "engine/server/binding/script_conversion_table.h"
#include "engine/server/binding/user_tma.h"
#include "platform/base/hresult_exception.h"
#include "platform/sys/critical_section.h"
#include "platform/sys/thread_pool.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

constexpr std::size_t kLongestSentence = 600;
constexpr int32_t kSystemKind = 1;
constexpr int32_t kTechnicalKind = 2;
constexpr int32_t kUserKind = 3;
constexpr long kExampleThreshold = 90;

// The build the lock serves; set once before the first guard.
std::atomic<const EngineProfile*> g_profile{nullptr};

// One engine instance and the guards that use it.
struct Instance {
  IUnknown* identity = nullptr;
  uint32_t key = 0;
  int guards = 0;
  int holds = 0;
  std::optional<CxXEngineLock::Style> applied;  // none: not open
  // The style last read from a job's cached preferences, and the count of
  // their writes it was read at.
  std::optional<CxXEngineLock::Style> read;
  unsigned read_generation = 0;
};

// The process-wide engine state, reached only with `lock` held.
struct EngineState {
  CriticalSection lock;
  std::filesystem::path program_folder;
  EngineOpening opening = OpenMainEngineAndConverters();
  EngineObjects objects;
  // What the converters make of each unit, toward Traditional and toward
  // Simplified script; cleared with the converters.
  ScriptConversionTable to_traditional_units;
  ScriptConversionTable to_simplified_units;
  std::vector<Instance> instances;
  std::vector<const CxXEngineLock*> guards;  // innermost last
  uint32_t next_key = 1;

  std::filesystem::path ProgramFolder() const {
    return program_folder.empty() ? std::filesystem::path(ModuleFolderPathA()) : program_folder;
  }

  void EnsureEngines() {
    const EngineProfile& profile = EngineLockProfile();
    if (!objects.wrapper && !profile.engine_library.empty()) {
      objects.wrapper = std::make_unique<CxXEngineWrapper>(profile, ProgramFolder());
    }
    if (!profile.script_converters) return;
    if (!objects.to_traditional) {
      objects.to_traditional = std::make_unique<CxXConverterEngine>(
          CxXConverterEngine::kSimplifiedToTraditional, ProgramFolder());
    }
    if (!objects.to_simplified) {
      objects.to_simplified = std::make_unique<CxXConverterEngine>(
          CxXConverterEngine::kTraditionalToSimplified, ProgramFolder());
    }
  }

  void DestroyEngines() {
    // Instances kept open by a hold go with their engines.
    for (Instance& instance : instances) instance.applied.reset();
    objects.wrapper.reset();
    objects.to_traditional.reset();
    objects.to_simplified.reset();
    to_traditional_units.Clear();
    to_simplified_units.Clear();
  }

  Instance* Find(IUnknown* identity) {
    const auto found =
        std::find_if(instances.begin(), instances.end(),
                     [identity](const Instance& i) { return i.identity == identity; });
    return found == instances.end() ? nullptr : &*found;
  }

  // The instance of `identity`, given a 32-bit key no other live instance
  // uses (0 for no preferences object).
  Instance& FindOrAdd(IUnknown* identity) {
    if (Instance* found = Find(identity)) return *found;
    uint32_t key = 0;
    if (identity != nullptr) {
      const auto in_use = [this](uint32_t k) {
        return std::any_of(instances.begin(), instances.end(),
                           [k](const Instance& i) { return i.key == k; });
      };
      do {
        key = next_key++;
      } while (key == 0 || in_use(key));
    }
    instances.push_back({identity, key, 0, 0, std::nullopt});
    return instances.back();
  }

  void Remove(IUnknown* identity) {
    std::erase_if(instances, [identity](const Instance& i) { return i.identity == identity; });
  }

  void Close(Instance& instance) {
    if (!instance.applied) return;
    const CxXEngineLock::Style applied = std::move(*instance.applied);
    instance.applied.reset();
    opening.close(objects, instance.key, applied);
  }

  void Open(Instance& instance, const CxXEngineLock::Style& style) {
    try {
      instance.applied = style;
      opening.open(objects, instance.key, style);
    } catch (...) {
      Close(instance);
      throw;
    }
  }

  // Makes `style` the one applied to `instance`, reopening it when another
  // style is in force.
  void Apply(Instance& instance, const CxXEngineLock::Style& style) {
    if (instance.applied == style) {
      if (objects.wrapper) objects.wrapper->SetKinds(style.kinds);
      return;
    }
    Close(instance);
    Open(instance, style);
  }
};

EngineState& State() {
  static EngineState* state = new EngineState();  // lives to the process's end
  return *state;
}

// The user's example-sentence search. Its server is another process, so it
// is reached without the engine lock; `mutex` guards the pointer and the
// opening, never a search.
struct ExampleSearch {
  std::mutex mutex;
  bool tried = false;
  std::shared_ptr<UserTMA> tma;  // none: no search
  std::string language_pair;     // the pair string the search is asked with

  // The search, opened at the first call after start or after Close; none
  // for a build without example sentences.
  std::shared_ptr<UserTMA> Get() {
    std::lock_guard lock(mutex);
    if (!tried) {
      tried = true;
      const EngineProfile& profile = EngineLockProfile();
      if (profile.example_sentences) {
        auto opened = std::make_shared<UserTMA>(profile.ExampleFolder());
        language_pair = profile.LanguagePair();
        if (opened->Open(language_pair, ToUtf8(profile.DefaultExamplesReference()))) {
          tma = std::move(opened);
        }
      }
    }
    return tma;
  }

  void Close() {
    std::shared_ptr<UserTMA> closing;
    {
      std::lock_guard lock(mutex);
      closing.swap(tma);
      tried = false;
    }
    ForgetAhead();
    if (closing) closing->Close();
  }

  // The sentences asked ahead of their translation, and their answers.
  // Each search is a round trip to another process, so sentences asked
  // ahead are gathered into batches searched in one call each: a full batch
  // on `searchers`, a batch still gathering by the thread that needs one of
  // its answers. An answer stays while the search is open (a sentence's
  // answer does not change meanwhile), the kMostKept latest of them, so
  // that a sentence the document repeats is searched once.
  struct Batch {
    std::vector<std::u16string> sentences;
  };
  struct Ahead {
    std::shared_ptr<Batch> batch;  // null once answered
    std::optional<std::u16string> answer;
  };
  static constexpr std::size_t kBatch = CxXEngineLock::kExampleSearchBatch;
  static constexpr std::size_t kSearchers = 4;
  static constexpr std::size_t kMostKept = 2048;
  std::mutex ahead_mutex;
  std::condition_variable answered;                 // a batch's answers are in
  std::unordered_map<std::u16string, Ahead> ahead;  // guarded by ahead_mutex
  std::deque<std::u16string> kept;                  // answered, oldest first; guarded
  std::shared_ptr<Batch> gathering;                 // not yet sent; guarded
  ThreadPool searchers{{.max_threads = kSearchers}};

  // Asks the search of `sentence` ahead, unless it was asked already.
  void Ask(std::u16string_view sentence) {
    std::shared_ptr<Batch> full;
    {
      std::lock_guard lock(ahead_mutex);
      std::u16string key(sentence);
      if (ahead.contains(key)) return;
      if (!gathering) gathering = std::make_shared<Batch>();
      gathering->sentences.push_back(key);
      ahead.emplace(std::move(key), Ahead{gathering, std::nullopt});
      if (gathering->sentences.size() >= kBatch) full = std::move(gathering);
    }
    if (!full) return;
    try {
      searchers.Post([this, full] { Search(*full); });
    } catch (const std::system_error&) {
      Search(*full);  // no thread to be had: searched at once
    }
  }

  // The answer asked ahead for `sentence` in `answer`, waited for while its
  // batch is out; false when it was not asked ahead (or no longer kept).
  bool Answer(std::u16string_view sentence, std::optional<std::u16string>& answer) {
    const std::u16string key(sentence);
    std::unique_lock lock(ahead_mutex);
    for (;;) {
      const auto found = ahead.find(key);
      if (found == ahead.end()) return false;
      if (!found->second.batch) {
        answer = found->second.answer;
        return true;
      }
      if (found->second.batch == gathering) {
        const std::shared_ptr<Batch> batch = std::move(gathering);
        lock.unlock();
        Search(*batch);
        lock.lock();
      } else {
        answered.wait(lock);
      }
    }
  }

  // Searches a batch and gives its sentences their answers.
  void Search(const Batch& batch);

  // Lets go of what was asked ahead; a batch out meanwhile answers nobody.
  void ForgetAhead() {
    std::lock_guard lock(ahead_mutex);
    ahead.clear();
    kept.clear();
    gathering.reset();
    answered.notify_all();
  }
};

ExampleSearch& Examples() {
  static ExampleSearch* search = new ExampleSearch();  // lives to the process's end
  return *search;
}

// The user's example sentence for `sentence` (with a translation as a hint,
// or none) when the search scores it at the threshold or above; a failing
// search counts as no match.
std::optional<std::u16string> SearchExample(std::u16string_view sentence,
                                            std::u16string_view hint) {
  try {
    ExampleSearch& examples = Examples();
    const std::shared_ptr<UserTMA> tma = examples.Get();
    std::u16string found;
    if (tma && tma->Search(examples.language_pair, sentence, hint, found) >= kExampleThreshold &&
        !found.empty()) {
      return found;
    }
  } catch (...) {
    // No match.
  }
  return std::nullopt;
}

// The user's example sentences for each of `sentences` (as SearchExample
// without a hint), in one search.
std::vector<std::optional<std::u16string>> SearchExamples(
    const std::vector<std::u16string>& sentences) {
  std::vector<std::optional<std::u16string>> answers(sentences.size());
  try {
    ExampleSearch& examples = Examples();
    const std::shared_ptr<UserTMA> tma = examples.Get();
    if (!tma) return answers;
    std::vector<UserTMA::Found> found = tma->SearchMany(examples.language_pair, sentences);
    for (std::size_t i = 0; i < found.size() && i < answers.size(); ++i) {
      if (found[i].score >= kExampleThreshold && !found[i].translation.empty())
        answers[i] = std::move(found[i].translation);
    }
  } catch (...) {
    // No match for any.
  }
  return answers;
}

void ExampleSearch::Search(const Batch& batch) {
  std::vector<std::optional<std::u16string>> answers = SearchExamples(batch.sentences);
  std::lock_guard lock(ahead_mutex);
  for (std::size_t i = 0; i < batch.sentences.size(); ++i) {
    const auto found = ahead.find(batch.sentences[i]);
    if (found == ahead.end() || found->second.batch.get() != &batch) continue;
    found->second.batch.reset();
    found->second.answer = std::move(answers[i]);
    kept.push_back(batch.sentences[i]);
  }
  while (kept.size() > kMostKept) {
    ahead.erase(kept.front());
    kept.pop_front();
  }
  answered.notify_all();
}

// SearchExample, answered by the search asked ahead when there is one.
std::optional<std::u16string> FindExample(std::u16string_view sentence,
                                          std::u16string_view hint = {}) {
  if (hint.empty()) {
    std::optional<std::u16string> answer;
    if (Examples().Answer(sentence, answer)) return answer;
  }
  return SearchExample(sentence, hint);
}

bool PassesThrough(std::u16string_view sentence) {
  return sentence.empty() || sentence.size() > kLongestSentence;
}

// Whether the unit at `i` is one the libraries cannot take: they read
// NUL-terminated UTF-16 (and the script libraries UTF-8), so a NUL, another
// control character that is not white space, or half of a surrogate pair
// that has no other half would end or change the text.
bool SetAside(std::u16string_view text, std::size_t i) {
  const char16_t c = text[i];
  // Most text is neither a control character nor a surrogate.
  if (c >= 0xA0 && (c < 0xD800 || c > 0xDFFF)) return false;
  if (IsHighSurrogate(c)) return i + 1 == text.size() || !IsLowSurrogate(text[i + 1]);
  if (IsLowSurrogate(c)) return i == 0 || !IsHighSurrogate(text[i - 1]);
  return IsCntrl(c) && !IsSpace(c);
}

bool HoldsUnitsSetAside(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (SetAside(text, i)) return true;
  }
  return false;
}

// A sentence holding units the libraries cannot take, translated run by
// run between them with `translate_run` (which answers as
// TranslateOneSentence does): those units are kept in place, and each run's
// word records move to where the run stands in the sentence and the
// translation. Returns the first run's failure, or null.
template <typename TranslateRun>
std::exception_ptr TranslateAroundUnitsSetAside(std::u16string_view sentence,
                                                std::u16string& translation, WordAlignments& words,
                                                TranslateRun&& translate_run) {
  translation.clear();
  std::exception_ptr first_failure;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= sentence.size(); ++i) {
    if (i < sentence.size() && !SetAside(sentence, i)) continue;
    std::u16string run_translation;
    WordAlignments run_words;
    if (i > start) {
      std::exception_ptr failure =
          translate_run(sentence.substr(start, i - start), run_translation, run_words);
      if (failure && !first_failure) first_failure = std::move(failure);
    }
    for (WordAlignment& word : run_words) {
      for (TextRange& range : word.source_ranges()) range.start += static_cast<int32_t>(start);
      for (TextRange& range : word.target_ranges()) {
        range.start += static_cast<int32_t>(translation.size());
      }
      words.push_back(std::move(word));
    }
    translation += run_translation;
    if (i < sentence.size()) translation += sentence[i];
    start = i + 1;
  }
  return first_failure;
}

bool IsControl(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The sentence without white space at both ends, control characters made
// spaces; `removed` is the number of units taken off the front.
std::u16string CleanSentence(std::u16string_view sentence, int32_t& removed) {
  std::size_t first = 0;
  while (first < sentence.size() && IsSpace(sentence[first])) ++first;
  std::size_t last = sentence.size();
  while (last > first && IsSpace(sentence[last - 1])) --last;
  std::u16string core(sentence.substr(first, last - first));
  std::replace_if(core.begin(), core.end(), IsControl, u' ');
  removed = static_cast<int32_t>(first);
  return core;
}

}  // namespace

std::u16string_view CxXEngineLock::Style::option(std::u16string_view name) const {
  for (const auto& [option_name, value] : options) {
    if (option_name == name) return value;
  }
  return {};
}

bool CxXEngineLock::Style::IsSet(std::u16string_view name) const {
  const std::string value = ToUtf8(option(name));
  return std::strtol(value.c_str(), nullptr, 10) != 0;
}

int32_t CxXEngineLock::Style::Formality() const {
  const std::u16string_view value = option(u"OutputFormality");
  if (value == u"Informal") return 1;
  if (value == u"Polite") return 2;
  return 0;
}

CxXEngineLock::Style CxXEngineLock::ReadStyle(IDispatch* preferences) {
  Style style;
  if (preferences == nullptr) return style;
  const PreferencesAccessor accessor(preferences);
  const std::vector<std::u16string> dictionaries = accessor.GetDictionaryList();
  for (const std::u16string& name : dictionaries) {
    if (accessor.IsTechnicalDictionaryName(name)) {
      style.technical.push_back(name);
      style.kinds.push_back(kTechnicalKind);
    } else if (accessor.IsUserDictionaryName(name)) {
      style.user.push_back(name);
      style.kinds.push_back(kUserKind);
    } else if (accessor.IsSystemDictionaryName(name)) {
      style.kinds.push_back(kSystemKind);
    } else {
      style.kinds.push_back(kNoDictionary);
    }
  }
  for (std::u16string_view name : EngineLockProfile().binding_options) {
    style.options.emplace_back(name, accessor.GetPreference(name));
  }
  if (!dictionaries.empty()) {
    const std::u16string& first = dictionaries.front();
    if (accessor.IsSystemDictionaryName(first)) {
      style.first_selector = kSystemKind;
    } else if (accessor.IsTechnicalDictionaryName(first)) {
      style.first_selector = kTechnicalKind;
    } else if (accessor.IsUserDictionaryName(first)) {
      style.first_selector = kUserKind;
    }
    style.first_is_user = accessor.IsUserDictionaryName(first);
  }
  return style;
}

CxXEngineLock::Style CxXEngineLock::ReadStyleOnce(IDispatch* preferences, IUnknown* identity) {
  auto* cached = dynamic_cast<CachedPreferences*>(preferences);
  if (cached == nullptr) return ReadStyle(preferences);
  // A job translates sentence after sentence under one cached style: it is
  // read again only after a write through it. The instance that keeps it
  // lives as long as the job's hold.
  EngineState& state = State();
  const unsigned generation = cached->Generation();
  {
    const std::lock_guard lock(state.lock);
    if (const Instance* instance = state.Find(identity);
        instance != nullptr && instance->read && instance->read_generation == generation) {
      return *instance->read;
    }
  }
  Style style = ReadStyle(preferences);
  const std::lock_guard lock(state.lock);
  if (Instance* instance = state.Find(identity)) {
    instance->read = style;
    instance->read_generation = generation;
  }
  return style;
}

CxXEngineLock::CxXEngineLock(IDispatch* preferences) : preferences_(preferences) {
  if (preferences_) {
    ComPtr<IUnknown> identity;
    preferences_.As(&identity);
    identity_ = identity.Get();  // kept alive by preferences_
  }
  style_ = ReadStyleOnce(preferences_.Get(), identity_);
  EngineState& state = State();
  state.lock.lock();
  Instance* instance = nullptr;
  try {
    state.EnsureEngines();
    instance = &state.FindOrAdd(identity_);
    key_ = instance->key;
    state.Apply(*instance, style_);
  } catch (...) {
    if (instance != nullptr && instance->guards == 0 && instance->holds == 0) {
      state.Remove(identity_);
    }
    RestoreOuterStyle();
    state.lock.unlock();
    throw;
  }
  ++instance->guards;
  state.guards.push_back(this);
}

CxXEngineLock::~CxXEngineLock() {
  EngineState& state = State();
  state.guards.pop_back();
  if (Instance* instance = state.Find(identity_);
      instance != nullptr && --instance->guards == 0 && instance->holds == 0) {
    state.Close(*instance);
    state.Remove(identity_);
  }
  RestoreOuterStyle();
  state.lock.unlock();
}

CxXEngineLock::Hold::Hold(IDispatch* preferences) {
  if (preferences) ComPtr<IDispatch>(preferences).As(&identity_);
  EngineState& state = State();
  std::lock_guard lock(state.lock);
  ++state.FindOrAdd(identity_.Get()).holds;
}

CxXEngineLock::Hold::~Hold() {
  EngineState& state = State();
  std::lock_guard lock(state.lock);
  Instance* instance = state.Find(identity_.Get());
  if (instance == nullptr || --instance->holds > 0 || instance->guards > 0) return;
  state.Close(*instance);
  state.Remove(identity_.Get());
}

void CxXEngineLock::RestoreOuterStyle() {
  EngineState& state = State();
  if (state.guards.empty()) return;
  const CxXEngineLock* outer = state.guards.back();
  if (Instance* instance = state.Find(outer->identity_)) {
    try {
      state.Apply(*instance, outer->style_);
    } catch (...) {
      // The outer guard's next engine call fails and passes its sentence through.
    }
  }
}

CxXEngineWrapper& CxXEngineLock::wrapper() {
  CxXEngineWrapper* wrapper = State().objects.wrapper.get();
  // A build without a main engine offers none of the calls that need one.
  if (wrapper == nullptr) throw HresultException(E_NOTIMPL);
  return *wrapper;
}

std::u16string CxXEngineLock::InEngineScript(std::u16string text) {
  if (EngineLockProfile().dictionary_source_code_page == 0) return text;
  return ConvertScript(text, kSimplifiedChinese);
}

std::u16string CxXEngineLock::InOutputScript(std::u16string text) {
  const uint32_t code_page = EngineLockProfile().output_code_page;
  return code_page == 0 ? text : ConvertScript(text, code_page);
}

bool CxXEngineLock::SearchesExamplesAhead() {
  return EngineLockProfile().sentence_source_code_page == 0 && Examples().Get() != nullptr;
}

void CxXEngineLock::SearchExamplesAhead(std::u16string_view sentence) {
  if (PassesThrough(sentence) || !SearchesExamplesAhead()) return;
  Examples().Ask(sentence);
}

std::exception_ptr CxXEngineLock::TranslateOneSentence(IDispatch* preferences,
                                                       std::u16string_view sentence,
                                                       std::u16string& translation,
                                                       std::u16string_view prefix,
                                                       WordAlignments& words) {
  if (PassesThrough(sentence)) {
    translation = sentence;
    return nullptr;
  }
  if (HoldsUnitsSetAside(sentence)) {
    return TranslateAroundUnitsSetAside(
        sentence, translation, words,
        [&](std::u16string_view run, std::u16string& out, WordAlignments& run_words) {
          return TranslateOneSentence(preferences, run, out, prefix, run_words);
        });
  }
  if (EngineLockProfile().sentence_source_code_page != 0) {
    return TranslateChineseSentence(preferences, sentence, translation, prefix, words);
  }
  if (std::optional<std::u16string> example = FindExample(sentence)) {
    translation = std::move(*example);
    return nullptr;
  }
  CxXEngineLock guard(preferences);
  return guard.TranslateWithEngine(sentence, translation, prefix, words);
}

CxXEngineLock::ChineseSentence CxXEngineLock::PrepareChineseSentence(std::u16string_view sentence) {
  EngineObjects& objects = State().objects;
  const bool traditional = EngineLockProfile().sentence_source_code_page == kTraditionalChinese;
  if (style_.IsSet(u"AutoDetectDialect")) {
    // Whatever the dialect, the engine gets Simplified text; the Traditional
    // build searches its examples in Traditional.
    if (traditional) {
      std::u16string simplified = ConvertScript(sentence, kSimplifiedChinese);
      std::u16string searched = objects.to_traditional->ConvertSentence(key_, simplified, true);
      return {false, std::move(searched), std::move(simplified)};
    }
    std::u16string simplified = objects.to_simplified->ConvertSentence(
        key_, ConvertScript(sentence, kTraditionalChinese), true);
    return {false, simplified, simplified};
  }
  // Kana is the only answer of the script detection that counts here.
  if (DetectChineseScript(sentence) == kJapanese) return {true, {}, {}};
  return {false, std::u16string(sentence),
          traditional ? ConvertScript(sentence, kSimplifiedChinese) : std::u16string(sentence)};
}

std::exception_ptr CxXEngineLock::TranslateChineseSentence(IDispatch* preferences,
                                                           std::u16string_view sentence,
                                                           std::u16string& translation,
                                                           std::u16string_view prefix,
                                                           WordAlignments& words) {
  ChineseSentence prepared;
  {
    CxXEngineLock guard(preferences);
    prepared = guard.PrepareChineseSentence(sentence);
  }
  if (prepared.copied) {
    translation = sentence;
    return nullptr;
  }
  if (std::optional<std::u16string> example = FindExample(prepared.searched)) {
    translation = std::move(*example);
    return nullptr;
  }
  std::u16string engine_translation;
  WordAlignments engine_words;
  std::exception_ptr failure;
  {
    CxXEngineLock guard(preferences);
    failure = guard.wrapper().TranslateWithWordData(guard.key_, prepared.translated,
                                                    engine_translation, prefix, engine_words);
  }
  if (!failure && !engine_translation.empty()) {
    if (std::optional<std::u16string> example =
            FindExample(prepared.translated, engine_translation)) {
      translation = std::move(*example);
      return nullptr;
    }
  }
  // The words belong to the engine's translation, and come whenever it is
  // the one used.
  translation = std::move(engine_translation);
  std::move(engine_words.begin(), engine_words.end(), std::back_inserter(words));
  return failure;
}

std::exception_ptr CxXEngineLock::TranslateWithEngine(std::u16string_view sentence,
                                                      std::u16string& translation,
                                                      std::u16string_view prefix,
                                                      WordAlignments& words) {
  if (PassesThrough(sentence)) {
    translation = sentence;
    return nullptr;
  }
  if (HoldsUnitsSetAside(sentence)) {
    return TranslateAroundUnitsSetAside(
        sentence, translation, words,
        [&](std::u16string_view run, std::u16string& out, WordAlignments& run_words) {
          return TranslateWithEngine(run, out, prefix, run_words);
        });
  }
  EngineState& state = State();
  if (state.opening.translate) {
    const std::size_t first = words.size();
    translation = state.opening.translate(*this, state.objects, sentence, words);
    const auto shift = static_cast<int32_t>(prefix.size());
    for (auto word = words.begin() + static_cast<std::ptrdiff_t>(first); word != words.end();
         ++word) {
      for (TextRange& range : word->source_ranges()) range.start += shift;
      for (TextRange& range : word->target_ranges()) range.start += shift;
    }
    return nullptr;
  }
  if (EngineLockProfile().sentence_source_code_page != 0) {
    const ChineseSentence prepared = PrepareChineseSentence(sentence);
    if (prepared.copied) {
      translation = sentence;
      return nullptr;
    }
    return wrapper().TranslateWithWordData(key_, prepared.translated, translation, prefix, words);
  }
  std::u16string raw;
  std::exception_ptr failure = wrapper().TranslateWithWordData(key_, sentence, raw, prefix, words);
  translation = InOutputScript(std::move(raw));
  return failure;
}

std::vector<AltWordInfo_X> CxXEngineLock::GetAlternateWords(std::u16string_view sentence,
                                                            uint32_t start, uint32_t end,
                                                            uint32_t source_pos,
                                                            std::u16string_view,
                                                            uint32_t target_pos, uint32_t) {
  std::vector<AltWordInfo_X> alternates;
  if (start > sentence.size() || end < start) return alternates;
  const std::u16string word(sentence.substr(start, end - start));
  int32_t removed = 0;
  const std::u16string core = InEngineScript(CleanSentence(sentence, removed));
  for (const AlternateTranslation& alternate :
       wrapper().GetAlternateWords(key_, core, static_cast<int32_t>(start) - removed)) {
    AltWordInfo_X info;
    info.source_text = word;
    info.target_text = InOutputScript(alternate.text);
    info.source_pos = source_pos;
    info.target_pos = target_pos;
    info.dict_id = static_cast<uint32_t>(alternate.dictionary_index);
    alternates.push_back(std::move(info));
  }
  return alternates;
}

void CxXEngineLock::LearnChoice(std::u16string_view sentence, int32_t position, int32_t choice) {
  int32_t removed = 0;
  const std::u16string core = InEngineScript(CleanSentence(sentence, removed));
  wrapper().LearnChoice(key_, core, position - removed, choice);
}

std::vector<UDWordEntry> CxXEngineLock::LookupDictionary(std::u16string_view word, bool exact) {
  if (style_.first_selector == 0) return {};
  CxXEngineWrapper& engine = wrapper();
  std::vector<UDWordEntry> entries = engine.LookupDictionary(
      key_, InEngineScript(std::u16string(word)), style_.first_selector, exact);
  for (UDWordEntry& entry : entries) ToShownScripts(entry);
  return entries;
}

std::vector<UDWordEntry> CxXEngineLock::GetEntryDetails() {
  CxXEngineWrapper& engine = wrapper();
  if (!style_.first_is_user) return {};
  std::vector<UDWordEntry> entries = engine.WalkUserDictionary(key_);
  for (UDWordEntry& entry : entries) ToShownScripts(entry);
  return entries;
}

bool CxXEngineLock::AddWord(const UDWordEntry& entry) {
  return wrapper().AddWord(key_, ToEngineScripts(entry));
}

bool CxXEngineLock::DeleteWord(const UDWordEntry& entry) {
  return wrapper().DeleteWord(key_, ToEngineScripts(entry));
}

std::vector<bool> CxXEngineLock::AddWords(std::span<const UDWordEntry> words) {
  return wrapper().AddWords(key_, InEngineScripts(words));
}

std::vector<bool> CxXEngineLock::DeleteWords(std::span<const UDWordEntry> words) {
  return wrapper().DeleteWords(key_, InEngineScripts(words));
}

void CxXEngineLock::SaveUserWords() {
  wrapper().SaveUserWords(key_);
}

std::vector<UDWordEntry> CxXEngineLock::InEngineScripts(std::span<const UDWordEntry> words) {
  std::vector<UDWordEntry> kept;
  kept.reserve(words.size());
  for (const UDWordEntry& word : words) kept.push_back(ToEngineScripts(word));
  return kept;
}

void CxXEngineLock::ToShownScripts(UDWordEntry& entry) {
  const uint32_t source = EngineLockProfile().dictionary_source_code_page;
  if (source != 0) {
    entry.headword = ConvertScript(entry.headword, source);
    entry.reading = ConvertScript(entry.reading, source);
  }
  entry.translation = InOutputScript(std::move(entry.translation));
}

UDWordEntry CxXEngineLock::ToEngineScripts(const UDWordEntry& entry) {
  // The engine's own Chinese is Simplified; text shown in another script
  // goes back into it.
  UDWordEntry kept = entry;
  kept.headword = InEngineScript(entry.headword);
  kept.reading = InEngineScript(entry.reading);
  if (EngineLockProfile().output_code_page != 0) {
    kept.translation = ConvertScript(entry.translation, kSimplifiedChinese);
  }
  return kept;
}

void CxXEngineLock::DeleteDataFolderFiles(std::u16string_view reference) {
  wrapper().DeleteDataFolderFiles(key_, reference);
}

int32_t CxXEngineLock::NumberOfEntries(std::u16string_view dictionary) {
  return wrapper().NumberOfEntries(key_, dictionary);
}

int32_t CxXEngineLock::FileSize(std::u16string_view) {
  return -1;
}

std::u16string CxXEngineLock::ConvertScript(std::u16string_view text, uint32_t target) {
  if (ContainsKana(text)) return std::u16string(text);
  EngineState& state = State();
  EngineObjects& objects = state.objects;
  const bool traditional = target == kTraditionalChinese;
  CxXConverterEngine& to_target = traditional ? *objects.to_traditional : *objects.to_simplified;
  CxXConverterEngine& back = traditional ? *objects.to_simplified : *objects.to_traditional;
  ScriptConversionTable& table =
      traditional ? state.to_traditional_units : state.to_simplified_units;
  // A unit of the other script is converted; one of neither script keeps
  // its conversion only when converting back gives the unit again.
  const auto convert = [&](char16_t c) {
    const std::u16string_view unit(&c, 1);
    const UINT script = ClassifyChineseScript(unit);
    if (script != 0 && script == target) return std::u16string(unit);
    std::u16string converted = to_target.ConvertSentence(key_, unit, false);
    if (script != 0 || back.ConvertSentence(key_, converted, false) == unit) return converted;
    return std::u16string(unit);
  };
  std::u16string result;
  result.reserve(text.size());
  // The table holds what open converters make of a unit; under a style whose
  // converters are not open every unit is asked for, as the library answers.
  if (to_target.IsOpen(key_) && back.IsOpen(key_)) {
    for (const char16_t c : text) table.Append(c, result, convert);
  } else {
    for (const char16_t c : text) result += convert(c);
  }
  return result;
}

UINT CxXEngineLock::DetectChineseScript(std::u16string_view text) {
  if (const UINT script = ClassifyChineseScript(text); script != 0) return script;
  EngineObjects& objects = State().objects;
  if (!objects.to_traditional || !objects.to_simplified) return 0;
  // Out into the other script and back again.
  const auto survives = [&](UINT script) {
    CxXConverterEngine& out =
        script == kSimplifiedChinese ? *objects.to_traditional : *objects.to_simplified;
    CxXConverterEngine& back =
        script == kSimplifiedChinese ? *objects.to_simplified : *objects.to_traditional;
    return back.ConvertSentence(key_, out.ConvertSentence(key_, text, true), true) == text;
  };
  const UINT own = EngineLockProfile().sentence_source_code_page == kTraditionalChinese
                       ? kTraditionalChinese
                       : kSimplifiedChinese;
  const UINT other = own == kTraditionalChinese ? kSimplifiedChinese : kTraditionalChinese;
  if (survives(own)) return own;
  if (survives(other)) return other;
  return 0;
}

EngineOpening OpenMainEngineAndConverters() {
  return {
      .open =
          [](EngineObjects& objects, uint32_t key, const CxXEngineLock::Style& style) {
            objects.wrapper->OpenEngineWithDictionaries(key, style.technical, style.user,
                                                        style.option(u"UseLearningFolder"),
                                                        style.kinds, style.Formality(), true);
            objects.to_simplified->OpenEngine(key);
            objects.to_traditional->OpenEngine(key);
          },
      .close =
          [](EngineObjects& objects, uint32_t key, const CxXEngineLock::Style&) {
            objects.wrapper->CloseEngine(key);
            objects.to_simplified->CloseEngine(key);
            objects.to_traditional->CloseEngine(key);
          },
  };
}

const EngineProfile& EngineLockProfile() {
  const EngineProfile* profile = g_profile.load();
  return profile != nullptr ? *profile : JCtEngineProfile();
}

void ConfigureEngineLock(const EngineProfile& profile, EngineOpening opening) {
  EngineState& state = State();
  std::lock_guard lock(state.lock);
  g_profile.store(&profile);
  state.opening = std::move(opening);
}

void SetEngineProgramFolder(std::filesystem::path folder) {
  EngineState& state = State();
  std::lock_guard lock(state.lock);
  state.program_folder = std::move(folder);
}

void DestroyGlobalEngines() {
  Examples().Close();
  EngineState& state = State();
  std::lock_guard lock(state.lock);
  state.DestroyEngines();
}

}  // namespace pellam::engine
