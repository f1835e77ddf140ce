// The exported functions of the stand-in translation library "JpnSChSDK"
// (Japanese to Simplified Chinese), or "SChJpnSDK" (Simplified Chinese to
// Japanese) when built with PELLAM_ENGINE_CHINESE_SOURCE, "EngJpnSDK"
// (English to Japanese) with PELLAM_ENGINE_ENGLISH_SOURCE and "JpnEngSDK"
// (Japanese to English) with PELLAM_ENGINE_ENGLISH_TARGET:
// each reads its arguments within their bounds, runs under the library's lock
// and answers a result code (see sdk_exports.h for the shapes). The Chinese
// source library also romanises Chinese text (ChineseStr_to_PinyinM2) by the
// pinyin table beside its system dictionary.
#include <mutex>
#include <optional>
#include <type_traits>

#include "platform/text/utf.h"
#include "standins/common/sdk_call.h"
#include "standins/common/sdk_exports.h"
#include "standins/common/sdk_session.h"
#include "standins/common/sdk_text.h"
#include "standins/engine/engine_session.h"
#include "standins/engine/pinyin_table.h"
#include "standins/engine/result_buffers.h"

namespace sdk = pellam::standins::sdk;

// The exports share one process-wide session object, which StartSession fills and EndSession ends;
// the other calls reach it through Session() and name an engine instance by its key. Inside
// GuardedCall, an export turns raw pointers into views and paths, calls one or two EngineSession
// methods and writes the outcome into the caller's buffers. Failures travel as SdkError thrown
// from the lambda. Callers start the session, open a key and add dictionaries before they
// translate, look up or edit words. Word edits first change a user dictionary in memory, and a
// separate save writes them.
#define PELLAM_SDK_EXPORT extern "C" __attribute__((visibility("default")))

namespace pellam::standins {
namespace {

#if defined(PELLAM_ENGINE_CHINESE_SOURCE)
// The source macros are tested in order, so a build that defines both has Chinese as its source.
constexpr SourceLanguage kSourceLanguage = SourceLanguage::kChinese;
#elif defined(PELLAM_ENGINE_ENGLISH_SOURCE)
constexpr SourceLanguage kSourceLanguage = SourceLanguage::kEnglish;
#else
constexpr SourceLanguage kSourceLanguage = SourceLanguage::kJapanese;
#endif
#ifdef PELLAM_ENGINE_ENGLISH_TARGET
// The target macro is tested apart from the source ones, so it combines with whichever source was
// chosen above.
constexpr TargetLanguage kTargetLanguage = TargetLanguage::kEnglish;
#else
constexpr TargetLanguage kTargetLanguage = TargetLanguage::kChineseOrJapanese;
#endif
// Counts bytes for the char folders and UTF-16 units for the char16_t arguments of StartSession
// and WideFolder.
constexpr size_t kMaxFolderBytes = 4096;
// Bounds a headword or a reading wherever one is taken: lookups, edits and choices.
constexpr size_t kMaxWordUnits = 255;
// Bounds the whole translation argument of a user word, with all its groups and separators, not
// one single translation.
constexpr size_t kMaxTranslationUnits = 4095;

std::mutex g_lock;
SdkSession<EngineSession> g_session;

// Call this only inside GuardedCall: the session object is shared by all threads and g_lock is
// what serialises its use.
EngineSession& Session() {
  return g_session.Get();
}

#if defined(PELLAM_ENGINE_CHINESE_SOURCE)
// The pinyin table of the session's system dictionary folder, read at its
// first use.
std::filesystem::path g_pinyin_file;
// Empty means that g_pinyin_file has not been read yet. StartSession sets the path and empties
// this together, so the table belongs to the current path.
std::optional<PinyinTable> g_pinyin;

// If Load throws, g_pinyin stays empty and the next call tries the file again. The caller must
// hold g_lock, as this may fill the shared table.
const PinyinTable& Pinyin() {
  if (!g_pinyin) g_pinyin = PinyinTable::Load(g_pinyin_file);
  return *g_pinyin;
}
#endif

// The bytes become the path as they are, without any change of encoding. An empty folder is
// refused here, before the session sees it.
std::filesystem::path AnsiFolder(const char* folder) {
  std::string_view text = ReadAnsi(folder, kMaxFolderBytes);
  if (text.empty()) throw SdkError(kBadArgument, "empty folder");
  return std::filesystem::path(std::string(text));
}

// Text that cannot be converted is refused rather than patched, since a replaced character would
// name another folder. An empty folder ends in the same error.
std::filesystem::path WideFolder(const char16_t* folder) {
  auto text = Utf16ToUtf8(ReadText(folder, kMaxFolderBytes), BadUnits::kRefuse);
  if (!text || text->empty()) throw SdkError(kBadArgument, "bad folder");
  return std::filesystem::path(*text);
}

// Returns views into `text`, so they live no longer than its buffer. Empty parts are kept: "a;;b"
// split at ";" gives "a", "" and "b", and an empty text gives one empty part. The separator must
// not be empty, because find would then match at 0 forever.
std::vector<std::u16string_view> SplitAt(std::u16string_view text, std::u16string_view separator) {
  std::vector<std::u16string_view> parts;
  for (size_t at; (at = text.find(separator)) != std::u16string_view::npos;) {
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  parts.push_back(text);
  return parts;
}

// A user word from the argument shapes of AddWordM: translation groups
// separated by ";;" pair with the codes in order; translations within a group
// are separated by ";".
LexiconEntry UserWord(std::u16string_view headword, std::u16string_view reading,
                      const int32_t* pos_codes, std::u16string_view translation) {
  if (pos_codes == nullptr) throw SdkError(kBadArgument, "no part-of-speech codes");
  // "a;b;;c" with codes {1, 2} gives the groups "a;b" and "c", hence a sense of code 1 with two
  // translations and one of code 2 with a single translation. The groups must be cut before the
  // single ";" is looked at, or their borders would be lost.
  auto groups = SplitAt(translation, u";;");
  // The code array comes without a length, so this limit keeps the index below at 4 or less. The
  // caller must supply at least one code for each group, empty groups included.
  if (groups.size() > 5) throw SdkError(kBadArgument, "more groups than codes");
  LexiconEntry entry{std::u16string(headword), std::u16string(reading), {}};
  for (size_t i = 0; i < groups.size(); ++i) {
    LexiconSense sense{pos_codes[i], {}, {}};
    for (std::u16string_view text : SplitAt(groups[i], u";")) {
      // Stray separators leave no empty translation: "x;;;y" splits into "x" and ";y", and the
      // second group yields just "y".
      if (!text.empty()) sense.translations.emplace_back(text);
    }
    // A group without translations adds no sense but still uses up its code. "a;;;;b" has the
    // groups "a", "" and "b", so "b" takes the third code, not the second.
    if (!sense.translations.empty()) entry.senses.push_back(std::move(sense));
  }
  // The entry may have no senses at this point; whether it is acceptable is left to PutUserWord,
  // which throws for what Lexicon::Validate refuses.
  return entry;
}

// PutUserWord and DeleteUserWord take a sub_id but no kind. Without this check, a request for a
// system or technical dictionary would change the user dictionary at the same position.
void CheckUserKind(int32_t kind) {
  if (kind != kUserDictionary) throw SdkError(kBadArgument, "only user dictionaries change");
}

// Changes memory only; the caller decides when to save. It has the same signature as DeleteWord so
// that ChangeWords can take either one.
void PutWord(uint32_t key, int32_t sub_id, const sdk::UserWordM& word) {
  Session().PutUserWord(key, sub_id,
                        UserWord(ReadOptionalText(word.headword, kMaxWordUnits),
                                 ReadOptionalText(word.reading, kMaxWordUnits), word.pos_codes,
                                 ReadText(word.translation, kMaxTranslationUnits)));
}

// Reads just the headword and the reading, so the other two fields of `word` may be null.
void DeleteWord(uint32_t key, int32_t sub_id, const sdk::UserWordM& word) {
  Session().DeleteUserWord(key, sub_id, ReadOptionalText(word.headword, kMaxWordUnits),
                           ReadOptionalText(word.reading, kMaxWordUnits));
}

// The batch calls: `change` for each word, its code into `results`, then the
// save when asked for.
void ChangeWords(uint32_t key, int32_t kind, int32_t sub_id, const sdk::UserWordM* words,
                 int32_t count, int32_t* results, int32_t save,
                 void (*change)(uint32_t, int32_t, const sdk::UserWordM&)) {
  // Both argument checks come before the loop, so a refused call has changed no word and written
  // no result.
  CheckUserKind(kind);
  // A count of 0 is accepted with null pointers. With `save` set, such a call simply writes the
  // changes left waiting by earlier batches.
  if (count < 0 || (count > 0 && (words == nullptr || results == nullptr))) {
    throw SdkError(kBadArgument, "bad word list");
  }
  for (int32_t i = 0; i < count; ++i) {
    // One refused word does not stop the batch: its code goes into its own slot and the next word
    // is tried. The call as a whole can therefore succeed while some results hold errors.
    try {
      change(key, sub_id, words[i]);
      results[i] = kOk;
    } catch (const SdkError& error) {
      results[i] = error.code();
    }
  }
  // With `save` 0 the changes already count but wait in memory. If the write fails, this throws
  // and all unwritten changes are taken back, those of earlier batches too, so a kOk in `results`
  // holds only when the call itself succeeds.
  if (save != 0) Session().SaveUserWords(key, sub_id);
}

// Zeroes the first four bytes so that a failed call leaves no old start of records behind. A null
// or smaller buffer is left alone, which lets callers run this before they check their arguments.
void ClearWordBuffer(uint8_t* words, int32_t size) {
  if (words != nullptr && size >= 4) std::fill(words, words + 4, 0);
}

}  // namespace
}  // namespace pellam::standins

using namespace pellam::standins;

PELLAM_SDK_EXPORT int32_t StartSession(const char16_t* base_folder,
                                       const char16_t* technical_folders,
                                       const char16_t* cooperating_library,
                                       const char16_t* cooperating_folder) {
  return GuardedCall(g_lock, [&] {
    // The technical folders are only offered; instances name the ones they use.
    ReadOptionalText(technical_folders, kMaxFolderBytes);
    // These two are read for the checks made in reading them; their values are dropped.
    ReadOptionalText(cooperating_library, kMaxFolderBytes);
    ReadOptionalText(cooperating_folder, kMaxFolderBytes);
    g_session.Start(WideFolder(base_folder), kSourceLanguage, kTargetLanguage);
#if defined(PELLAM_ENGINE_CHINESE_SOURCE)
    // Done after Start, so a start that throws leaves the earlier path and table in place. The
    // reset is needed because a table already read would otherwise outlive its folder.
    // SetBasicDictPathM does not move this path.
    g_pinyin_file = WideFolder(base_folder) / "pinyin.txt";
    g_pinyin.reset();
#endif
  });
}

PELLAM_SDK_EXPORT int32_t EndSession() {
  return GuardedCall(g_lock, [] { g_session.End(); });
}

#if defined(PELLAM_ENGINE_CHINESE_SOURCE)
PELLAM_SDK_EXPORT int32_t ChineseStr_to_PinyinM2(uint32_t key, const char16_t* text,
                                                 char16_t* output, int32_t output_size, int32_t) {
  return GuardedCall(g_lock, [&] {
    ClearText(output, output_size);
    // Romanising uses nothing of the instance, so the key has to be checked explicitly.
    Session().CheckKey(key);
    const std::u16string_view run = ReadText(text, EngineSession::kMaxSentenceUnits);
    WriteText(Pinyin().Romanise(run), output, output_size);
  });
}
#endif

PELLAM_SDK_EXPORT int32_t OpenEngine(uint32_t key) {
  // kAlreadyOpen still counts as an opening: a key opened twice needs two CloseEngineM calls
  // before its instance ends.
  return GuardedCall(g_lock, [&] { return Session().OpenEngine(key) ? kOk : kAlreadyOpen; });
}

PELLAM_SDK_EXPORT int32_t CloseEngineM(uint32_t key) {
  return GuardedCall(g_lock, [&] { Session().CloseEngine(key); });
}

PELLAM_SDK_EXPORT int32_t SetBasicDictPathM(uint32_t key, const char* folder) {
  return GuardedCall(g_lock, [&] { Session().SetBasicDictionary(key, AnsiFolder(folder)); });
}

// Adds a dictionary to the instance instead of replacing the ones it has. Edits later name it by
// its position among them, the sub_id.
PELLAM_SDK_EXPORT int32_t SetUserDictPathM(uint32_t key, const char* folder) {
  return GuardedCall(g_lock, [&] { Session().AddUserDictionary(key, AnsiFolder(folder)); });
}

PELLAM_SDK_EXPORT int32_t SetProfDictPathM(uint32_t key, const char* folder, int32_t position) {
  return GuardedCall(g_lock, [&] {
    // The position cannot be honoured, as AddTechnicalDictionary takes none, so any value but -1
    // is refused rather than ignored.
    if (position != -1) throw SdkError(kBadArgument, "technical folders are only appended");
    Session().AddTechnicalDictionary(key, AnsiFolder(folder));
  });
}

PELLAM_SDK_EXPORT int32_t RemoveProfDictPathM(uint32_t key, const char* folder) {
  return GuardedCall(g_lock, [&] { Session().RemoveTechnicalDictionary(key, AnsiFolder(folder)); });
}

PELLAM_SDK_EXPORT int32_t GetProfDictPath(uint32_t key, char* buffer, int32_t size) {
  return GuardedCall(g_lock, [&] {
    std::string joined;
    for (const auto& folder : Session().TechnicalFolders(key)) {
      // The separator goes in front of each folder after the first: "/a" and "/b" give "/a;/b",
      // and no folders give an empty text.
      if (!joined.empty()) joined += ';';
      joined += folder.string();
    }
    WriteText(std::string_view(joined), buffer, size);
  });
}

// An empty path takes the instance's learning folder away.
PELLAM_SDK_EXPORT int32_t SetUserLearningDataPath(uint32_t key, const char16_t* folder) {
  // The empty string is caught here because WideFolder refuses it. A null pointer is not treated
  // as empty and goes on to WideFolder.
  return GuardedCall(g_lock, [&] {
    Session().SetLearningFolder(
        key, folder && *folder == u'\0' ? std::filesystem::path() : WideFolder(folder));
  });
}

// The options change nothing in this library's translations.
PELLAM_SDK_EXPORT int32_t SetTranslationOption3(uint32_t key, int32_t, int32_t, int32_t, int32_t,
                                                int32_t, int32_t, int32_t, int32_t, int32_t) {
  return GuardedCall(g_lock, [&] { Session().CheckKey(key); });
}

PELLAM_SDK_EXPORT int32_t TranslateSentence3(uint32_t key, const char16_t* sentence,
                                             char16_t* output, int32_t output_size, uint8_t* words,
                                             int32_t words_size, int32_t, int32_t, int32_t, int32_t,
                                             int32_t) {
  return GuardedCall(g_lock, [&] {
    // Both buffers are cleared before the first check that can throw, so a failed call does not
    // leave the previous sentence's result in them.
    ClearText(output, output_size);
    ClearWordBuffer(words, words_size);
    if (output == nullptr || output_size < 1 || words == nullptr || words_size < 4) {
      throw SdkError(kBadArgument, "bad buffers");
    }
    std::u16string_view text = ReadText(sentence, EngineSession::kMaxSentenceUnits);
    // Noted before translating, so a sentence whose translation fails is noted too.
    SdkTrace::NoteSentence(text);
    Translation translation = Session().Translate(key, text);
    WriteText(translation.text, output, output_size);
    // The word records point into the dictionaries, so they must be packed within this same
    // guarded call, before another call can change the session.
    PackWordRecords(text, translation, words, words_size);
  });
}

PELLAM_SDK_EXPORT int32_t SimpleTransSentM(uint32_t key, const char16_t* text, char16_t* output,
                                           int32_t output_size, int32_t) {
  return GuardedCall(g_lock, [&] {
    ClearText(output, output_size);
    std::u16string_view sentence = ReadText(text, EngineSession::kMaxSentenceUnits);
    // The temporary Translation lives until the end of this statement, so its text is still valid
    // while it is written out. The word list is discarded.
    WriteText(Session().Translate(key, sentence).text, output, output_size);
  });
}

PELLAM_SDK_EXPORT int32_t ExtractSentenceWM(uint32_t key, const char16_t* text, char16_t* output,
                                            int32_t output_size, int32_t* used) {
  return GuardedCall(g_lock, [&] {
    ClearText(output, output_size);
    Session().CheckKey(key);
    // The text is handed over as a raw pointer, not read into a view first; the unit limit goes
    // with it.
    ExtractFirstSentence(text, EngineSession::kMaxSentenceUnits, output, output_size, used);
  });
}

PELLAM_SDK_EXPORT int32_t LookupDictionary6(uint32_t key, const char16_t* headword,
                                            const char16_t* reading, int32_t selector, int32_t,
                                            int32_t exact, uint8_t* result, int32_t, int32_t) {
  return GuardedCall(g_lock, [&] {
    if (result == nullptr) throw SdkError(kBadArgument, "no result buffer");
    // An empty list is packed first, so a lookup that throws or finds nothing leaves an empty
    // result rather than an old one.
    PackLookupEntries({}, result);
    // The limit caps how many entries get packed. The result buffer must have room for that many,
    // since no size is passed to the packer.
    auto hits = Session().Lookup(key, ReadOptionalText(headword, kMaxWordUnits),
                                 ReadOptionalText(reading, kMaxWordUnits), selector, exact != 0,
                                 kLookupEntryLimit);
    if (hits.empty()) throw SdkError(kNotFound, "no entry");
    PackLookupEntries(hits, result);
  });
}

PELLAM_SDK_EXPORT int32_t GetPrevNextWordData3(uint32_t key, const uint8_t* current,
                                               int32_t direction, uint8_t* result, int32_t) {
  return GuardedCall(g_lock, [&] {
    if (result == nullptr || (direction != 1 && direction != 2)) {
      throw SdkError(kBadArgument, "bad walk arguments");
    }
    // Read before writing: the caller may pass one buffer for both.
    LookupPosition at = ReadFirstLookupEntry(current);
    // Direction 1 walks forward and 2 backward; other values were refused above.
    auto hit = Session().Step(key, at.headword, at.reading, at.kind, at.sub_id, direction == 1);
    // The result is emptied only now, after the step, because clearing it earlier would wipe the
    // current entry when both share a buffer.
    if (!hit) {
      PackLookupEntries({}, result);
      throw SdkError(kNotFound, "end of dictionary");
    }
    // Wraps the single hit as a list of length one, so lookups and walks fill the buffer in the
    // same layout.
    PackLookupEntries({&*hit, 1}, result);
  });
}

PELLAM_SDK_EXPORT int32_t AddWordM(uint32_t key, const char16_t* headword, const char16_t* reading,
                                   int32_t kind, int32_t sub_id, const int32_t* pos_codes,
                                   const char16_t* translation, int32_t, int32_t) {
  return GuardedCall(g_lock, [&] {
    CheckUserKind(kind);
    PutWord(key, sub_id, {headword, reading, pos_codes, translation});
    // Saving writes every waiting change of this dictionary, including those an earlier AddWordsM
    // or DeleteWordsM left unsaved. When PutWord throws, this is not reached.
    Session().SaveUserWords(key, sub_id);
  });
}

PELLAM_SDK_EXPORT int32_t DeleteWordM(uint32_t key, const char16_t* headword,
                                      const char16_t* reading, int32_t kind, int32_t sub_id) {
  return GuardedCall(g_lock, [&] {
    CheckUserKind(kind);
    // A word that is not there throws kNotFound here, so the file is not written for nothing.
    DeleteWord(key, sub_id, {headword, reading, nullptr, nullptr});
    Session().SaveUserWords(key, sub_id);
  });
}

PELLAM_SDK_EXPORT int32_t AddWordsM(uint32_t key, int32_t kind, int32_t sub_id,
                                    const sdk::UserWordM* words, int32_t count, int32_t* results,
                                    int32_t save) {
  return GuardedCall(g_lock,
                     [&] { ChangeWords(key, kind, sub_id, words, count, results, save, PutWord); });
}

PELLAM_SDK_EXPORT int32_t DeleteWordsM(uint32_t key, int32_t kind, int32_t sub_id,
                                       const sdk::UserWordM* words, int32_t count, int32_t* results,
                                       int32_t save) {
  return GuardedCall(
      g_lock, [&] { ChangeWords(key, kind, sub_id, words, count, results, save, DeleteWord); });
}

PELLAM_SDK_EXPORT int32_t SetUserFirstPriorityTranslation(uint32_t key, const char16_t* headword,
                                                          const char16_t* reading, int32_t kind,
                                                          int32_t, int32_t pos,
                                                          const char16_t* chosen) {
  return GuardedCall(g_lock, [&] {
    // Relies on the three kinds being consecutive, 1 to 3. The value 4, which means all
    // dictionaries in a lookup, is refused: a choice belongs to one kind.
    if (kind < kSystemDictionary || kind > kUserDictionary) {
      throw SdkError(kBadArgument, "bad dictionary kind");
    }
    // Stays without a value when `chosen` is null, which lets SetChoice tell a missing choice from
    // a given text.
    std::optional<std::u16string_view> choice;
    // The bound is the lexicon's own, not this file's kMaxTranslationUnits, which covers a whole
    // argument of groups.
    if (chosen != nullptr) choice = ReadText(chosen, Lexicon::kMaxTranslationUnits);
    Session().SetChoice(key, kind, ReadOptionalText(headword, kMaxWordUnits),
                        ReadOptionalText(reading, kMaxWordUnits), pos, choice);
  });
}

// Exports with C linkage carry no parameter types in their symbol names, so a caller that binds
// them by name would not notice a changed signature. These checks make a mismatch with the
// declared function types stop the build instead; change both sides together.
static_assert(std::is_same_v<decltype(&StartSession), sdk::StartSessionFn>);
static_assert(std::is_same_v<decltype(&EndSession), sdk::EndSessionFn>);
static_assert(std::is_same_v<decltype(&OpenEngine), sdk::OpenEngineFn>);
static_assert(std::is_same_v<decltype(&CloseEngineM), sdk::CloseEngineMFn>);
static_assert(std::is_same_v<decltype(&SetBasicDictPathM), sdk::SetBasicDictPathMFn>);
static_assert(std::is_same_v<decltype(&SetUserDictPathM), sdk::SetUserDictPathMFn>);
static_assert(std::is_same_v<decltype(&SetProfDictPathM), sdk::SetProfDictPathMFn>);
static_assert(std::is_same_v<decltype(&RemoveProfDictPathM), sdk::RemoveProfDictPathMFn>);
static_assert(std::is_same_v<decltype(&GetProfDictPath), sdk::GetProfDictPathFn>);
static_assert(std::is_same_v<decltype(&SetUserLearningDataPath), sdk::SetUserLearningDataPathFn>);
static_assert(std::is_same_v<decltype(&SetTranslationOption3), sdk::SetTranslationOption3Fn>);
static_assert(std::is_same_v<decltype(&TranslateSentence3), sdk::TranslateSentence3Fn>);
static_assert(std::is_same_v<decltype(&SimpleTransSentM), sdk::SimpleTransSentMFn>);
static_assert(std::is_same_v<decltype(&ExtractSentenceWM), sdk::ExtractSentenceWMFn>);
static_assert(std::is_same_v<decltype(&LookupDictionary6), sdk::LookupDictionary6Fn>);
static_assert(std::is_same_v<decltype(&GetPrevNextWordData3), sdk::GetPrevNextWordData3Fn>);
static_assert(std::is_same_v<decltype(&AddWordM), sdk::AddWordMFn>);
static_assert(std::is_same_v<decltype(&DeleteWordM), sdk::DeleteWordMFn>);
static_assert(std::is_same_v<decltype(&AddWordsM), sdk::AddWordsMFn>);
static_assert(std::is_same_v<decltype(&DeleteWordsM), sdk::DeleteWordsMFn>);
static_assert(std::is_same_v<decltype(&SetUserFirstPriorityTranslation),
                             sdk::SetUserFirstPriorityTranslationFn>);
