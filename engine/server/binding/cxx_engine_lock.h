// CxXEngineLock: the one gate to the outside engine libraries. A guard holds
// the process-wide re-entrant engine lock for its life, creates the engine
// objects on first use, opens the engine instance of its style (the key
// stands for the identity of the preferences object) with the style's
// dictionaries, and closes it when the last guard of that key ends, or, while
// a Hold of that style lives, when the last of them ends. An inner
// guard of another style gives the outer guard its style back when it ends.
// The lock serialises calls into the engine libraries only: the style is read
// from the (possibly remote) preferences object before it is taken, and the
// user's example sentences, which another process searches, are asked before
// a guard is made (TranslateOneSentence).
// What differs between builds comes from the profile and opening the lock is
// configured with (ConfigureEngineLock): which engine objects exist, the
// style options read, what a style opens and closes, the example sentences.
// A guard is used by the thread that made it. Construction raises
// EngineDLLNotFound or EngineError (then nothing is held), and so does
// TranslateOneSentence when it makes one; a guard's sentence translation,
// alternates and learning never raise, except that the calls that need a main
// engine raise E_NOTIMPL in a build without one.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/variants/engine_profile.h"

#include "engine/chain/word_alignment.h"
#include "engine/chain/words/alt_word_info.h"
#include "engine/server/binding/cxx_converter_engine.h"
#include "engine/server/binding/cxx_engine_wrapper.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::engine {

class CxXEngineLock {
 public:
  // What a guard applies of a style, read before the lock is taken.
  struct Style {
    std::vector<std::u16string> technical;
    std::vector<std::u16string> user;
    std::vector<int32_t> kinds;
    // The options the build's binding reads, with their values, in the
    // order of its profile.
    std::vector<std::pair<std::u16string, std::u16string>> options;
    int32_t first_selector = 0;  // 1 system, 2 technical, 3 user, 0 none
    bool first_is_user = false;
    bool operator==(const Style&) const = default;

    // The value of option `name`; empty when the build does not read it.
    std::u16string_view option(std::u16string_view name) const;
    // Whether option `name`, read as a decimal integer, is not 0.
    bool IsSet(std::u16string_view name) const;
    // The engine's politeness code of "OutputFormality": "Informal" 1,
    // "Polite" 2 (exact case), anything else 0.
    int32_t Formality() const;
  };

  // Keeps the engine instance of a preferences object open between its
  // guards, for a job that translates sentence after sentence: the first
  // guard opens it, and it closes when the hold and its guards have all
  // ended. Taking and ending a hold take the engine lock briefly.
  class Hold {
   public:
    explicit Hold(IDispatch* preferences);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    ComPtr<IUnknown> identity_;
  };

  explicit CxXEngineLock(IDispatch* preferences);
  ~CxXEngineLock();
  CxXEngineLock(const CxXEngineLock&) = delete;
  CxXEngineLock& operator=(const CxXEngineLock&) = delete;

  uint32_t key() const { return key_; }
  // What the guard applies of its style.
  const Style& style() const { return style_; }

  // The translation of one sentence by the rules, in order: an empty
  // sentence or one over 600 units passes through; else the user's example
  // sentence when the search scores it 90 or more (taken as found: no script
  // conversion, no word records); else the engine's, under a guard of
  // `preferences` (TranslateWithEngine). A sentence holding units the
  // libraries cannot take (a NUL or another control character that is not
  // white space, a lone surrogate) is translated run by run between them,
  // and they are kept in place. A Chinese to Japanese build
  // (profile's sentence_source_code_page) first brings the sentence into
  // the engine's script, and asks the example sentences again with the
  // engine's translation as a hint, taking an example scored 90 or more
  // instead; the word records come with the engine's translation only. The
  // searches run outside the engine lock, so call this while the thread
  // holds no guard. Raises what a guard's construction raises.
  // Whether SearchExamplesAhead starts searches: in a build that searches
  // its example sentences as they are given (no Chinese source) and finds
  // the search.
  static bool SearchesExamplesAhead();
  // How many sentences the roads read ahead for SearchExamplesAhead: enough
  // to keep the search's threads busy.
  static constexpr std::size_t kExampleSentencesAhead = 32;
  // How many sentences asked ahead are searched in one call: a sentence
  // translated before as many more are asked after it may be searched in a
  // smaller call.
  static constexpr std::size_t kExampleSearchBatch = 16;
  // Asks the example-sentence search of a sentence TranslateOneSentence
  // will soon be given (exactly as it will be given), so that its answer is
  // ready then: sentences asked ahead are searched many to a call, on a
  // thread of the search's own once enough are asked, else when the first
  // of them is needed. A sentence asked again is searched once: the latest
  // 2048 answers stay until the search closes. Never raises for a failing
  // search: like TranslateOneSentence's own, it counts as no match.
  static void SearchExamplesAhead(std::u16string_view sentence);
  [[nodiscard]] static std::exception_ptr TranslateOneSentence(IDispatch* preferences,
                                                               std::u16string_view sentence,
                                                               std::u16string& translation,
                                                               std::u16string_view prefix,
                                                               WordAlignments& words);
  // The engine's translation of one sentence under this guard, without the
  // example sentences, with its word records (positions shifted by the
  // prefix's length) appended to `words`; a Chinese to Japanese build first
  // brings it into the engine's script as TranslateOneSentence does. An
  // empty sentence or one over 600 units passes through; units the
  // libraries cannot take are kept in place as TranslateOneSentence does. A sentence that
  // fails passes through script-converted, and the failure is returned for
  // the caller to report.
  [[nodiscard]] std::exception_ptr TranslateWithEngine(std::u16string_view sentence,
                                                       std::u16string& translation,
                                                       std::u16string_view prefix,
                                                       WordAlignments& words);
  std::vector<AltWordInfo_X> GetAlternateWords(std::u16string_view sentence, uint32_t start,
                                               uint32_t end, uint32_t source_pos,
                                               std::u16string_view target_word, uint32_t target_pos,
                                               uint32_t dict_word_len);
  void LearnChoice(std::u16string_view sentence, int32_t position, int32_t choice);

  std::vector<UDWordEntry> LookupDictionary(std::u16string_view word, bool exact);
  std::vector<UDWordEntry> GetEntryDetails();
  bool AddWord(const UDWordEntry& entry);
  bool DeleteWord(const UDWordEntry& entry);
  // A batch of words, as CxXEngineWrapper's: whether each went in; the
  // changes reach the file with SaveUserWords.
  std::vector<bool> AddWords(std::span<const UDWordEntry> words);
  std::vector<bool> DeleteWords(std::span<const UDWordEntry> words);
  void SaveUserWords();
  void DeleteDataFolderFiles(std::u16string_view reference);
  int32_t NumberOfEntries(std::u16string_view dictionary);
  int32_t FileSize(std::u16string_view dictionary);

  // The text in the script of `target` (950 Traditional, 936 Simplified);
  // texts holding kana are left alone.
  std::u16string ConvertScript(std::u16string_view text, uint32_t target);
  // The script of a Chinese text: 932 when it holds kana, else 936 or 950
  // when only one Chinese code page holds it, else the first script whose
  // round trip through the converters (out into the other script and back)
  // gives the text again, the build's own sentence script tried first; 0
  // when neither does.
  UINT DetectChineseScript(std::u16string_view text);

  // Reads what a guard applies of `preferences` (empty for null), with the
  // options of the configured build.
  static Style ReadStyle(IDispatch* preferences);

 private:
  // ReadStyle of `preferences`, whose identity is `identity`; a job's cached
  // style is read once for each count of its writes.
  static Style ReadStyleOnce(IDispatch* preferences, IUnknown* identity);
  // What a Chinese to Japanese build asks the example sentences and gives
  // the engine for a sentence; a sentence that holds kana is copied.
  struct ChineseSentence {
    bool copied = false;
    std::u16string searched;
    std::u16string translated;
  };
  ChineseSentence PrepareChineseSentence(std::u16string_view sentence);
  static std::exception_ptr TranslateChineseSentence(IDispatch* preferences,
                                                     std::u16string_view sentence,
                                                     std::u16string& translation,
                                                     std::u16string_view prefix,
                                                     WordAlignments& words);

  // The main engine; raises E_NOTIMPL in a build without one.
  CxXEngineWrapper& wrapper();
  // `text` of the main engine in the build's output script.
  std::u16string InOutputScript(std::u16string text);
  // Source text in the engine's script: Chinese shown in another script
  // (profile's dictionary_source_code_page) made Simplified.
  std::u16string InEngineScript(std::u16string text);
  // A dictionary word of the engine in the scripts the build shows, and
  // back in the engine's (profile's dictionary_source_code_page and
  // output_code_page).
  void ToShownScripts(UDWordEntry& entry);
  UDWordEntry ToEngineScripts(const UDWordEntry& entry);
  std::vector<UDWordEntry> InEngineScripts(std::span<const UDWordEntry> words);
  // Gives the innermost remaining guard its style back.
  static void RestoreOuterStyle();

  ComPtr<IDispatch> preferences_;
  IUnknown* identity_ = nullptr;
  Style style_;
  uint32_t key_ = 0;
};

// The process's engine objects, made at the first guard: the main engine
// when the build's profile names a library, the two script converters when
// it has them; a build without one leaves it empty.
struct EngineObjects {
  std::unique_ptr<CxXEngineWrapper> wrapper;
  std::unique_ptr<CxXConverterEngine> to_traditional;
  std::unique_ptr<CxXConverterEngine> to_simplified;
};

// What a build opens for a style and closes again, called under the engine
// lock with the instance's key. When `open` raises, the lock calls `close`
// for the instance and passes the failure on, so `close` must accept a
// partly opened instance. A build without a main engine translates a
// sentence (neither empty nor over 600 units) with `translate`, under the
// guard it is given, appending its word records (ranges counted from the
// sentence's start) to the list given; it must not raise.
struct EngineOpening {
  using Step = std::function<void(EngineObjects&, uint32_t key, const CxXEngineLock::Style&)>;
  using Translate = std::function<std::u16string(CxXEngineLock&, EngineObjects&,
                                                 std::u16string_view sentence, WordAlignments&)>;
  Step open;
  Step close;
  Translate translate;
};

// The reference build's opening: the main engine with the style's
// dictionaries and learning folder ("UseLearningFolder"), then the
// Traditional-to-Simplified and Simplified-to-Traditional converters;
// closed in the same order.
EngineOpening OpenMainEngineAndConverters();

// The build the lock serves: the one configured, else the reference build.
const EngineProfile& EngineLockProfile();

// Makes the lock serve the build `profile` describes (kept by reference),
// opening styles with `opening`. Call before the first guard, or after
// DestroyGlobalEngines; until then the lock serves the reference build.
void ConfigureEngineLock(const EngineProfile& profile, EngineOpening opening);

// Where the engine objects load their libraries from; the program's folder
// unless set before the first guard.
void SetEngineProgramFolder(std::filesystem::path folder);
// Ends the example-sentence search (outside the engine lock), then the
// engine objects (the main wrapper, then the two converters, those that exist). The search is
// opened again at the next sentence that asks it.
void DestroyGlobalEngines();

}  // namespace pellam::engine
