/*
 * Turns a sentence into translated words that know their place in both texts, and serves lookups,
 * learned choices and user word edits for engines opened under numeric keys. Translate lets user
 * and technical words claim their stretches first, fills the gaps from the system dictionary by
 * morphological analysis or longest match, then orders the words and builds the text. Parsed
 * lexicons are cached by folder and shared between instances, so an edit through one key can show
 * under another. A key must be opened before use, and user word edits stay in memory until
 * SaveUserWords. Nothing here takes a lock, so calls on one session must not overlap.
 */
#include "standins/engine/engine_session.h"

#include <sys/stat.h>

#include <algorithm>
#include <tuple>

#include "platform/fs/atomic_file.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"
#include "standins/common/sdk_result.h"

namespace pellam::standins {
namespace {

constexpr char kLexiconFile[] = "lexicon.txt";
// The most analysed words a set phrase of the system dictionary may join.
constexpr size_t kMaxJoinedMorphemes = 6;

// The error_code overload makes a missing or unreachable path count as false instead of throwing.
// IsRegularFile relies on the same.
bool IsDirectory(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error);
}

bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The file a dictionary is kept in: a folder's "lexicon.txt", or the path
// itself when it names a file.
std::filesystem::path DictionaryFile(const std::filesystem::path& location) {
  // Asked afresh on each call, so a path where nothing exists yet is taken for a folder and gets
  // the file name appended.
  return IsRegularFile(location) ? location : location / kLexiconFile;
}

// The translation a word gets: the learned choice of the first sense that
// has one, else the first translation of the first sense of part of speech
// `pos` (of the first sense when none has it).
std::pair<const LexiconSense*, const std::u16string*> ChooseTranslation(
    const LexiconEntry& entry, DictionaryKind kind, const LearnedChoices& choices, int32_t pos) {
  // A learned choice outranks `pos`. One that is no longer among the sense's translations is
  // passed over, so the returned pointers lead into the entry itself and not into the store of
  // choices.
  for (const auto& sense : entry.senses) {
    const std::u16string* chosen = choices.Find(kind, entry.headword, entry.reading, sense.pos);
    if (chosen == nullptr) continue;
    auto it = std::find(sense.translations.begin(), sense.translations.end(), *chosen);
    if (it != sense.translations.end()) return {&sense, &*it};
  }
  // Both front() calls need an entry with at least one sense and a translation in the chosen
  // sense. With a noun sense before a verb sense and nothing learned, asking for kVerbPos gives
  // the verb's first translation, while a `pos` that no sense has gives the noun's.
  const LexiconSense* best = &entry.senses.front();
  for (const auto& sense : entry.senses) {
    if (sense.pos == pos) {
      best = &sense;
      break;
    }
  }
  return {best, &best->translations.front()};
}

// A space or control character: blanks make words of their own.
bool IsBlank(char16_t unit) {
  return IsSpace(unit) || IsCntrl(unit);
}

// Makes words of the units [start, end) of the sentence, which no dictionary
// translates and which pass through as they are: each punctuation mark or
// symbol is a word, and so is each run of blanks and each run of other units,
// cut where a dictionary word would end but never inside a surrogate pair.
// Blanks are words too, so that they keep their own place in markup.
void PassThrough(std::u16string_view sentence, size_t start, size_t end,
                 std::vector<SentenceWord>& words) {
  // An empty range adds nothing, so callers can pass the gap before a word without checking
  // whether there is one. "AB  12" becomes three words: "AB", the two blanks, and "12".
  size_t position = start;
  while (position < end) {
    char16_t unit = sentence[position];
    size_t word_end = position + 1;
    WordRole role = WordRole::kPunctuation;
    if (!IsPunct(unit)) {
      bool blank = IsBlank(unit);
      role = blank ? WordRole::kBlank : WordRole::kNoun;
      // The run goes on while the units are of the same sort as the first, blank or not, and stops
      // at kMaxWordUnits, so a long stretch of unknown text comes out as several words.
      while (word_end < end && word_end - position < Lexicon::kMaxWordUnits &&
             !IsPunct(sentence[word_end]) && IsBlank(sentence[word_end]) == blank) {
        ++word_end;
      }
      // When the cut would part a surrogate pair, the high half is left for the next word. The
      // test for more than one unit keeps the word from becoming empty, which would stop
      // `position` from advancing.
      if (word_end < end && IsLowSurrogate(sentence[word_end]) &&
          IsHighSurrogate(sentence[word_end - 1]) && word_end - position > 1) {
        --word_end;
      }
    }
    SentenceWord word;
    word.start = position;
    word.length = word_end - position;
    word.role = role;
    word.translation = sentence.substr(position, word.length);
    word.base = word.translation;
    words.push_back(std::move(word));
    position = word_end;
  }
}

// Whether `position` falls between two letters or digits of one English word.
bool InsideWord(std::u16string_view sentence, size_t position) {
  // The start and end of the sentence count as word boundaries. In "cats", position 3 lies inside
  // a word because both "t" and "s" are alphanumeric; in "cat s" it does not.
  return position > 0 && position < sentence.size() && IsAlnum(sentence[position - 1]) &&
         IsAlnum(sentence[position]);
}

// "my" for "I", "Tom's" for "Tom".
std::u16string Possessive(std::u16string_view owner) {
  static constexpr std::pair<std::u16string_view, std::u16string_view> kPossessives[] = {
      {u"I", u"my"},    {u"you", u"your"}, {u"he", u"his"},
      {u"she", u"her"}, {u"we", u"our"},   {u"they", u"their"}};
  for (const auto& [pronoun, possessive] : kPossessives) {
    if (owner == pronoun) return std::u16string(possessive);
  }
  return std::u16string(owner) + u"'s";
}

// Makes the last word of an English translation the owner of what follows,
// keeping the space before it.
void MakePossessive(Translation& result) {
  if (result.words.empty()) return;
  TranslatedWord& owner = result.words.back();
  const bool spaced = owner.translation.starts_with(u' ');
  std::u16string made = Possessive(std::u16string_view(owner.translation).substr(spaced ? 1 : 0));
  if (spaced) made.insert(0, 1, u' ');
  // The owner is the last word, so its text ends the result and no later target_start has to move.
  // " Tom" becomes " Tom's" and its target_length goes from 4 to 6; the leading space is taken off
  // first so that the pronoun table can match.
  result.text.replace(owner.target_start, owner.target_length, made);
  owner.target_length = made.size();
  owner.translation = std::move(made);
}

// The English of a word as the grammar wrote it: the function words and
// punctuation it puts in or around words become English (or nothing), the
// copula agreeing with the pronoun before it; anything else stays.
std::u16string InEnglish(std::u16string_view written, const std::vector<TranslatedWord>& before) {
  // The size tests leave a lone 很 or 的 to the table below, which turns it into nothing. Joined to
  // a word they are stripped here: "很big" gives "big", and "he的" gives "his".
  if (written.size() > 1 && written.starts_with(u"很")) written.remove_prefix(1);
  if (written.size() > 1 && written.ends_with(u"的")) {
    written.remove_suffix(1);
    return Possessive(written);
  }
  // Agreement looks at just the word emitted last. Its leading space is dropped and its case
  // folded before the comparison, so " I" gives "am"; a copula with nothing before it gives "is".
  if (written == u"是") {
    std::u16string subject = before.empty() ? u"" : AsciiToLower(before.back().translation);
    if (!subject.empty() && subject.front() == u' ') subject.erase(0, 1);
    if (subject == u"i") return u"am";
    if (subject == u"you" || subject == u"we" || subject == u"they") return u"are";
    return u"is";
  }
  static constexpr std::pair<std::u16string_view, std::u16string_view> kTable[] = {
      {u"。", u"."},       {u"、", u","},      {u"，", u","},     {u"？", u"?"},
      {u"！", u"!"},       {u"：", u":"},      {u"；", u";"},     {u"不", u"not"},
      {u"没", u"did not"}, {u"在", u"at"},     {u"从", u"from"},  {u"到", u"to"},
      {u"和", u"and"},     {u"跟", u"with"},   {u"但是", u"but"}, {u"所以", u"so"},
      {u"或", u"or"},      {u"给", u"for"},    {u"比", u"than"},  {u"有", u"there is"},
      {u"想", u"want to"}, {u"请", u"please"}, {u"的话", u"if"},  {u"吗", u""},
      {u"吧", u""},        {u"了", u""},       {u"的", u""},      {u"很", u""},
      {u"也", u"also"},    {u"回", u"return"},
  };
  for (const auto& [chinese, english] : kTable) {
    if (written == chinese) return std::u16string(english);
  }
  return std::u16string(written);
}

// The role of a dictionary word of part of speech `pos` that the analyser did
// not classify (user and technical words, set phrases).
WordRole RoleOfPos(int32_t pos) {
  switch (pos) {
    case kNounPos:
      return WordRole::kNoun;
    case kAdjectivePos:
      return WordRole::kAdjective;
    case kVerbPos:
      return WordRole::kVerb;
    case kAdverbPos:
      return WordRole::kAdverb;
    case kNominalAdjectivePos:
      return WordRole::kNominalAdjective;
    default:
      return WordRole::kPhrase;
  }
}

// The role the grammar gives a content word, and the part of speech of the
// dictionary sense it prefers, from the analyser's classification.
std::pair<WordRole, int32_t> ContentRole(const Morpheme& morpheme) {
  const std::string& part = morpheme.part;
  if (part == "動詞") return {WordRole::kVerb, kVerbPos};
  if (part == "形容詞") return {WordRole::kAdjective, kAdjectivePos};
  if (part == "副詞") return {WordRole::kAdverb, kAdverbPos};
  // Part of speech 0 stands for no preference: ChooseTranslation then falls back on the first
  // sense unless a sense carries that number.
  if (part == "感動詞" || part == "接続詞" || part == "フィラー") return {WordRole::kPhrase, 0};
  if (part == "名詞") {
    if (morpheme.detail == "形容動詞語幹")
      return {WordRole::kNominalAdjective, kNominalAdjectivePos};
    if (morpheme.detail == "副詞可能") return {WordRole::kTimeNoun, kNounPos};
    if (morpheme.detail2 == "助数詞") return {WordRole::kCounter, kNounPos};
  }
  // Parts of speech not handled above, such as prefixes, are treated as plain nouns.
  return {WordRole::kNoun, kNounPos};
}

// FunctionBase folds these into the single base さん, so the grammar has one honorific to deal with
// instead of five.
constexpr std::u16string_view kHonorifics[] = {u"さん", u"様", u"君", u"くん", u"ちゃん"};

// The polite prefixes (お金, ご飯, 御社), which Chinese leaves unsaid; any
// other prefix (相, 不, 再) carries meaning.
bool IsHonorificPrefix(const Morpheme& morpheme) {
  return morpheme.part == "接頭詞" &&
         (morpheme.base == u"お" || morpheme.base == u"ご" || morpheme.base == u"御");
}

// The base form under which the grammar knows a function word (particle,
// ending, copula, formal noun, honorific), or empty for a content word.
// `after_particle`: the word before it is a particle (then ない is a word).
std::u16string FunctionBase(const Morpheme& morpheme, bool after_particle) {
  const std::string& part = morpheme.part;
  if (part == "助詞") return morpheme.base;
  // The past ending is recognised by its inflection, not its form. The だ of 読んだ has the inflection
  // of た and becomes た; without this it would be mistaken for the copula だ.
  if (part == "助動詞") return morpheme.inflection == "特殊・タ" ? u"た" : morpheme.base;
  // In 高くない the word before is no particle, so ない is an ending that negates. In お金がない it follows が
  // and goes on to the dictionary lookup as a content word.
  if (part == "形容詞" && morpheme.base == u"ない" && !after_particle) return u"ない";
  // ん is the spoken form of の, as in んです beside のです, so both get one base.
  if (part == "名詞" && morpheme.detail == "非自立" &&
      (morpheme.base == u"の" || morpheme.base == u"ん")) {
    return u"の";
  }
  if (part == "名詞" && morpheme.detail == "接尾" &&
      std::find(std::begin(kHonorifics), std::end(kHonorifics), morpheme.base) !=
          std::end(kHonorifics)) {
    return u"さん";
  }
  return {};
}

// Adds the folder's dictionary to the list, or refreshes it when the folder
// is there already.
template <typename Dictionary>
void PutDictionary(std::vector<Dictionary>& list, const std::filesystem::path& folder,
                   std::shared_ptr<Lexicon> lexicon) {
  // A folder already listed keeps its position. The position is the sub_id by which words and hits
  // name their dictionary, so a refresh must not reorder the list.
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
  // The returned reference points into the map and is good until the key's instance is erased.
  // Because the map type is a template parameter, a const map gives a const instance, which serves
  // both versions of Get.
  auto it = instances.find(key);
  if (it == instances.end()) throw SdkError(kUnknownKey, "no engine open under the key");
  return it->second;
}

}  // namespace

// The analyser is made for Japanese and stays null for other sources, which take the path through
// MatchSystemWords. Loading the base lexicon here makes a missing or unreadable one fail at
// construction, and leaves the parsed copy in the cache for OpenEngine.
EngineSession::EngineSession(std::filesystem::path base_folder, SourceLanguage source,
                             TargetLanguage target)
    : base_folder_(std::move(base_folder)),
      source_(source),
      target_(target),
      analyzer_(source == SourceLanguage::kJapanese ? std::make_unique<MorphemeAnalyzer>()
                                                    : nullptr) {
  LoadLexicon(base_folder_, false);
}

// Opening a key again adds to its count and returns false, keeping the dictionaries and choices
// set so far. For a new key the lexicon is loaded before the instance enters the map, so a load
// that throws leaves the key closed.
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

// Closing lowers the count, and the instance goes when it reaches zero. The lexicon cache and the
// learned choices belong to the session and outlive it.
void EngineSession::CloseEngine(uint32_t key) {
  Instance& instance = Get(key);
  if (--instance.open_count == 0) instances_.erase(key);
}

void EngineSession::CheckKey(uint32_t key) const {
  Get(key);
}

void EngineSession::SetBasicDictionary(uint32_t key, const std::filesystem::path& folder) {
  Instance& instance = Get(key);
  // The load finishes before the assignment, so if it throws, the engine keeps its former system
  // dictionary.
  instance.system = {folder, LoadLexicon(folder, false)};
}

void EngineSession::AddTechnicalDictionary(uint32_t key, const std::filesystem::path& folder) {
  Instance& instance = Get(key);
  PutDictionary(instance.technical, folder, LoadLexicon(folder, false));
}

void EngineSession::RemoveTechnicalDictionary(uint32_t key, const std::filesystem::path& folder) {
  // Erasing shifts the later dictionaries down by one, and with them their sub_ids: after the
  // first of three is removed, the one that was 2 is 1.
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

// The folder or file itself must exist, but a folder without a lexicon file is accepted and starts
// as an empty dictionary.
void EngineSession::AddUserDictionary(uint32_t key, const std::filesystem::path& folder) {
  Instance& instance = Get(key);
  if (!IsDirectory(folder) && !IsRegularFile(folder)) {
    throw SdkError(kFileError, "no user dictionary " + folder.string());
  }
  PutDictionary(instance.user, folder, LoadLexicon(folder, true));
}

// Engines given the same folder share one LearnedChoices object, so a choice set through one is
// seen by the others. An empty path returns the engine to the choices shared by engines without a
// folder.
void EngineSession::SetLearningFolder(uint32_t key, const std::filesystem::path& folder) {
  Instance& instance = Get(key);
  if (folder.empty()) {
    instance.choices = session_choices_;
    return;
  }
  auto& choices = learned_[folder];
  if (!choices) {
    try {
      choices = std::make_shared<LearnedChoices>(folder);
    } catch (...) {
      // operator[] has already put an empty slot in the map. It is removed when the constructor
      // throws, and the engine keeps the choices it had.
      learned_.erase(folder);
      throw;
    }
  }
  instance.choices = choices;
}

// Picks up user files changed on disk since the last sentence. Folders with unsaved edits are left
// out, because a reload would replace the lexicon that holds those edits. A file that is gone
// reads as an empty dictionary.
void EngineSession::RefreshUserDictionaries(Instance& instance) {
  for (Dictionary& dictionary : instance.user) {
    if (unsaved_.contains(dictionary.folder)) continue;
    try {
      dictionary.lexicon = LoadLexicon(dictionary.folder, true);
    } catch (const SdkError&) {
      // A file made unreadable meanwhile: the words read before stay.
    }
  }
}

Translation EngineSession::Translate(uint32_t key, std::u16string_view sentence) {
  if (sentence.size() > kMaxSentenceUnits) throw SdkError(kTooLong, "sentence too long");
  Instance& instance = Get(key);
  // Must come before the sources are gathered: the words built below point at entries inside the
  // lexicons, and a refresh can replace a lexicon and free the old one.
  RefreshUserDictionaries(instance);
  struct Source {
    const Dictionary* dictionary;
    DictionaryKind kind;
    uint8_t sub_id;
  };
  std::vector<Source> sources;
  // Stays 0 when there are no user or technical headwords. The matching loop is then skipped and
  // the whole sentence goes to AddSystemWords in one piece.
  size_t longest = 0;
  for (size_t i = 0; i < instance.user.size(); ++i) {
    sources.push_back({&instance.user[i], kUserDictionary, static_cast<uint8_t>(i)});
  }
  for (size_t i = 0; i < instance.technical.size(); ++i) {
    sources.push_back({&instance.technical[i], kTechnicalDictionary, static_cast<uint8_t>(i)});
  }
  for (const auto& source : sources) {
    longest = std::max(longest, source.dictionary->lexicon->max_headword_units());
  }
  const Lexicon& system = *instance.system.lexicon;

  // User and technical words by longest match, user before technical on equal
  // length, unless a longer system word starts at the same place; the text
  // between them is analysed into words and looked up in the system dictionary.
  std::vector<SentenceWord> words;
  size_t position = 0;
  size_t analysed = 0;  // start of the units not yet made words
  while (longest > 0 && position < sentence.size()) {
    const LexiconEntry* entry = nullptr;
    const Source* source = nullptr;
    size_t length = std::min(longest, sentence.size() - position);
    // Lengths are tried outermost and dictionaries innermost, so length counts before the order of
    // dictionaries: a technical 東京都 beats a user 東京. On equal length the source listed first wins.
    for (; length > 0 && entry == nullptr; --length) {
      std::u16string_view word = sentence.substr(position, length);
      for (const auto& candidate : sources) {
        const Lexicon& lexicon = *candidate.dictionary->lexicon;
        entry = source_ == SourceLanguage::kEnglish ? lexicon.FindHeadwordIgnoringCase(word)
                                                    : lexicon.FindHeadword(word);
        if (entry != nullptr) {
          source = &candidate;
          break;
        }
      }
    }
    ++length;  // the loop stepped past the length that matched
    // Looks for a system headword longer than the match, from the longest possible down. One hit
    // clears `entry`, and the place is then treated as if no user or technical word had matched.
    for (size_t longer = std::min(system.max_headword_units(), sentence.size() - position);
         entry != nullptr && longer > length; --longer) {
      if (system.FindHeadword(sentence.substr(position, longer)) != nullptr) entry = nullptr;
    }
    // The unit stays pending between `analysed` and `position`, to be handed over with its
    // neighbours. The analyser thus sees whole stretches and not single characters.
    if (entry == nullptr) {
      ++position;
      continue;
    }
    // The pending stretch goes in before the matched word, which keeps `words` in source order.
    // With 東京 as a user word in 私は東京に行く, units 0 to 2 are analysed first, 東京 takes 2 to 4, and
    // units 4 to 7 follow after the loop.
    AddSystemWords(sentence, analysed, position, system, *instance.choices, words);
    auto [sense, translation] = ChooseTranslation(*entry, source->kind, *instance.choices, 0);
    SentenceWord word;
    word.start = position;
    word.length = length;
    word.role = RoleOfPos(sense->pos);
    word.base = entry->headword;
    word.translation = *translation;
    word.entry = entry;
    word.sense = sense;
    word.kind = source->kind;
    word.sub_id = source->sub_id;
    words.push_back(std::move(word));
    position += length;
    analysed = position;
  }
  AddSystemWords(sentence, analysed, sentence.size(), system, *instance.choices, words);

  std::vector<size_t> order;
  // Japanese goes through the Chinese word order even when the target is English; the loop below
  // then puts the grammar's Chinese function words into English. Other sources keep their own
  // order.
  if (source_ == SourceLanguage::kJapanese) {
    order = ArrangeInChineseOrder(words);
  } else {
    for (size_t index = 0; index < words.size(); ++index) order.push_back(index);
  }
  Translation result;
  for (size_t index : order) {
    SentenceWord& word = words[index];
    // The source's blanks are dropped here because Chinese is written without them and English
    // output gets its own spaces below.
    if (word.role == WordRole::kBlank &&
        (source_ == SourceLanguage::kEnglish || target_ == TargetLanguage::kEnglish)) {
      continue;
    }
    if (target_ == TargetLanguage::kEnglish) {
      // Without a dictionary entry, 的 is the particle and not a translation. It emits no word of
      // its own but changes the one before: "Tom", 的, "book" gives "Tom's book".
      if (word.translation == u"的" && word.entry == nullptr) {
        MakePossessive(result);
        continue;
      }
      word.translation = InEnglish(word.translation, result.words);
      if (!word.translation.empty() && !result.words.empty() &&
          word.role != WordRole::kPunctuation) {
        // The space becomes part of the word's translation, so the target ranges cover the text
        // without gaps. Punctuation gets none and sits close to the word before it.
        word.translation.insert(0, 1, u' ');
      }
      // Just the first emitted word is capitalised. It has no leading space, so its first unit is
      // the letter itself.
      if (result.words.empty() && !word.translation.empty() && word.translation[0] >= u'a' &&
          word.translation[0] <= u'z') {
        word.translation[0] = static_cast<char16_t>(word.translation[0] - u'a' + u'A');
      }
    }
    // Tested after the change to English, since words such as 吗 and 了 become empty there.
    if (word.translation.empty()) continue;
    // Braces evaluate from left to right, so the length is read before the translation is moved
    // out. The text is extended afterwards, which makes its present size the word's start.
    result.words.push_back({word.start, word.length, result.text.size(), word.translation.size(),
                            word.entry, word.sense, std::move(word.translation),
                            static_cast<DictionaryKind>(word.kind), word.sub_id});
    result.text += result.words.back().translation;
  }
  return result;
}

void EngineSession::AddSystemWords(std::u16string_view sentence, size_t start, size_t end,
                                   const Lexicon& system, const LearnedChoices& choices,
                                   std::vector<SentenceWord>& words) const {
  if (source_ == SourceLanguage::kJapanese) {
    AnalyseSystemWords(sentence, start, end, system, choices, words);
  } else {
    MatchSystemWords(sentence, start, end, system, choices, words);
  }
}

void EngineSession::MatchSystemWords(std::u16string_view sentence, size_t start, size_t end,
                                     const Lexicon& system, const LearnedChoices& choices,
                                     std::vector<SentenceWord>& words) const {
  const bool english = source_ == SourceLanguage::kEnglish;
  // Matching uses a lower-cased copy while the words are cut from the original, so passed-through
  // text keeps its case. Folding ASCII letters leaves the length unchanged, so positions hold in
  // both.
  const std::u16string folded = english ? AsciiToLower(sentence) : std::u16string();
  const std::u16string_view keys = english ? std::u16string_view(folded) : sentence;
  size_t passing = start;  // start of the units passed through untranslated
  size_t position = start;
  while (position < end) {
    const LexiconEntry* entry = nullptr;
    size_t length = std::min(system.max_headword_units(), end - position);
    // Length 0 skips the search, so no English match can begin in the middle of a word.
    if (english && InsideWord(sentence, position)) length = 0;
    for (; length > 0 && entry == nullptr; --length) {
      // The end of a match must be a word boundary too. With the headword "cat", the text "cats"
      // fails at 4 units and is skipped at 3, so it passes through whole. The `continue` still
      // shortens `length`.
      if (english && InsideWord(sentence, position + length)) continue;
      entry = system.FindHeadword(keys.substr(position, length));
    }
    if (entry == nullptr) {
      ++position;
      continue;
    }
    ++length;  // the loop stepped past the length that matched
    // Unmatched units before the headword become words first. This keeps source order and leaves
    // no unit out.
    PassThrough(sentence, passing, position, words);
    auto [sense, translation] = ChooseTranslation(*entry, kSystemDictionary, choices, 0);
    SentenceWord word;
    word.start = position;
    word.length = length;
    word.role = RoleOfPos(sense->pos);
    word.base = entry->headword;
    word.translation = *translation;
    word.entry = entry;
    word.sense = sense;
    words.push_back(std::move(word));
    position += length;
    passing = position;
  }
  PassThrough(sentence, passing, end, words);
}

void EngineSession::AnalyseSystemWords(std::u16string_view sentence, size_t start, size_t end,
                                       const Lexicon& system, const LearnedChoices& choices,
                                       std::vector<SentenceWord>& words) const {
  if (start >= end) return;
  std::vector<Morpheme> morphemes = analyzer_->Analyze(sentence.substr(start, end - start));
  // The analyser counts from the start of its piece. From here on starts are positions in the
  // whole sentence, as SentenceWord and PassThrough expect.
  for (auto& morpheme : morphemes) morpheme.start += start;
  size_t passing = start;  // start of the units passed through untranslated
  // Appends a word after passing through whatever lies between it and the previous one. Words must
  // be added in source order, because `passing` marks the end of what has been covered so far.
  auto add = [&](SentenceWord word) {
    PassThrough(sentence, passing, word.start, words);
    passing = word.start + word.length;
    words.push_back(std::move(word));
  };
  for (size_t m = 0; m < morphemes.size(); ++m) {
    const Morpheme& morpheme = morphemes[m];
    // Set phrases and compounds the analyser cuts into several words.
    size_t joined = 0;
    const LexiconEntry* entry = nullptr;
    // The longest join is tried first and at least two morphemes are needed. This comes before the
    // function word test, so a set phrase may take in particles and endings that would otherwise
    // go to the grammar.
    for (size_t count = std::min(kMaxJoinedMorphemes, morphemes.size() - m); count > 1; --count) {
      const Morpheme& last = morphemes[m + count - 1];
      size_t length = last.start + last.length - morpheme.start;
      // A gap between morphemes, such as a blank the analyser skipped, rules the join out, since
      // the text looked up would contain the gap.
      bool contiguous = true;
      for (size_t k = m + 1; k < m + count; ++k) {
        const Morpheme& before = morphemes[k - 1];
        contiguous = contiguous && before.start + before.length == morphemes[k].start;
      }
      if (!contiguous) continue;
      entry = system.FindHeadword(sentence.substr(morpheme.start, length));
      if (entry != nullptr) {
        joined = count;
        break;
      }
    }
    SentenceWord word;
    word.start = morpheme.start;
    word.length = morpheme.length;
    word.base = morpheme.base;
    word.detail = morpheme.detail;
    word.conjugation = morpheme.conjugation;
    int32_t pos = 0;
    if (entry != nullptr) {
      const Morpheme& last = morphemes[m + joined - 1];
      word.length = last.start + last.length - morpheme.start;
      word.base = entry->headword;
      word.role = RoleOfPos(entry->senses.front().pos);
      pos = entry->senses.front().pos;
      // Skips the other morphemes of the phrase; the loop's own step then moves past the last one.
      m += joined - 1;
    } else if (std::u16string base =
                   FunctionBase(morpheme, m > 0 && morphemes[m - 1].part == "助詞");
               !base.empty()) {
      // No translation is set, because the grammar decides what a function word becomes from its
      // base, detail and conjugation.
      word.role = morpheme.part == "助詞" ? WordRole::kParticle : WordRole::kAuxiliary;
      word.base = std::move(base);
      add(std::move(word));
      continue;
    } else {
      std::tie(word.role, pos) = ContentRole(morpheme);
      if (morpheme.detail == "サ変接続" && m + 1 < morphemes.size() &&
          morphemes[m + 1].base == u"する") {
        pos = kVerbPos;  // 電話する: the verb's sense, 打电话
      }
      // From the narrowest key to the widest: base with reading tells apart entries that share a
      // spelling, then the base alone, then the form as written in the sentence.
      if (!morpheme.reading.empty()) entry = system.Find(morpheme.base, morpheme.reading);
      if (entry == nullptr) entry = system.FindHeadword(morpheme.base);
      if (entry == nullptr) {
        entry = system.FindHeadword(sentence.substr(morpheme.start, morpheme.length));
      }
      // Asked after the lookups have failed, so a dictionary entry for the prefix would win.
      // Adding the word with no translation covers its characters, which would otherwise pass
      // through into the Chinese.
      if (entry == nullptr && IsHonorificPrefix(morpheme)) {
        word.role = WordRole::kAuxiliary;  // written as nothing in Chinese
        add(std::move(word));
        continue;
      }
      // `passing` does not move, so this morpheme and unknown neighbours are later taken as one
      // stretch by PassThrough.
      if (entry == nullptr) continue;  // passed through with its neighbours
    }
    auto [sense, translation] = ChooseTranslation(*entry, kSystemDictionary, choices, pos);
    word.translation = *translation;
    word.entry = entry;
    word.sense = sense;
    add(std::move(word));
  }
  PassThrough(sentence, passing, end, words);
}

std::vector<LookupHit> EngineSession::Lookup(uint32_t key, std::u16string_view headword_key,
                                             std::u16string_view reading_key, int32_t selector,
                                             bool exact, size_t limit) const {
  if (selector < 1 || selector > 4) throw SdkError(kBadArgument, "bad selector");
  if (headword_key.empty() && reading_key.empty()) throw SdkError(kBadArgument, "no key");
  const Instance& instance = Get(key);
  std::vector<LookupHit> hits;
  auto search = [&](const Dictionary& dictionary, DictionaryKind kind, size_t sub_id) {
    // Also keeps the subtraction below from wrapping round, as both numbers are unsigned. One
    // limit covers the whole search, so user hits can use it up before technical and system
    // dictionaries get a turn.
    if (hits.size() >= limit) return;
    for (const LexiconEntry* entry :
         dictionary.lexicon->Search(headword_key, reading_key, exact, limit - hits.size())) {
      hits.push_back({entry, kind, static_cast<uint8_t>(sub_id)});
    }
  };
  // Selector 4 stands for the three kinds together, searched in the order user, technical, system.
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
  // An index outside the list leaves `dictionary` null, so a bad sub_id and an unknown kind end in
  // the same kBadArgument. The system dictionary accepts just sub_id 0.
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

// Validation comes first, so an entry it throws on leaves no note behind. NoteChange must run
// before Put, since it copies the entry that Put may replace and reads the headword before `entry`
// is moved away.
void EngineSession::PutUserWord(uint32_t key, int32_t sub_id, LexiconEntry entry) {
  Lexicon::Validate(entry);
  Dictionary& dictionary = UserDictionary(key, sub_id);
  NoteChange(dictionary, entry.headword, entry.reading);
  dictionary.lexicon->Put(std::move(entry));
}

void EngineSession::DeleteUserWord(uint32_t key, int32_t sub_id, std::u16string_view headword,
                                   std::u16string_view reading) {
  Dictionary& dictionary = UserDictionary(key, sub_id);
  // Checked before NoteChange, so a failed deletion does not mark the folder as unsaved.
  if (dictionary.lexicon->Find(headword, reading) == nullptr) {
    throw SdkError(kNotFound, "no such word");
  }
  NoteChange(dictionary, headword, reading);
  dictionary.lexicon->Remove(headword, reading);
}

void EngineSession::SaveUserWords(uint32_t key, int32_t sub_id) {
  const Dictionary& dictionary = UserDictionary(key, sub_id);
  // The notes are taken out before the write. Either outcome makes them obsolete: after a success
  // the file holds the edits, and after a failure they are undone.
  std::vector<UnsavedChange> changes;
  if (auto it = unsaved_.find(dictionary.folder); it != unsaved_.end()) {
    changes = std::move(it->second);
    unsaved_.erase(it);
  }
  const std::filesystem::path file = DictionaryFile(dictionary.folder);
  try {
    WriteFileAtomically(file, dictionary.lexicon->Serialize());
  } catch (...) {
    // The dictionary goes back to what its file holds, newest change first.
    Lexicon& lexicon = *dictionary.lexicon;
    // Say a new word is put twice: the notes hold first "absent", then the first version. Going
    // backwards restores the first version and then removes the word; going forwards would leave
    // the first version in place.
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
      if (change->old) {
        lexicon.Put(std::move(*change->old));
      } else {
        lexicon.Remove(change->headword, change->reading);
      }
    }
    throw;
  }
  // Records the new file's stamp with the lexicon already in memory. Otherwise the next refresh
  // would see a changed file and parse it again into a separate object.
  lexicons_[dictionary.folder] = {StampOf(file), dictionary.lexicon};
}

void EngineSession::NoteChange(const Dictionary& dictionary, std::u16string_view headword,
                               std::u16string_view reading) {
  const LexiconEntry* existing = dictionary.lexicon->Find(headword, reading);
  // The entry is copied, since the one in the lexicon is about to change. An empty `old` means the
  // word did not exist, and undoing the change removes it. Merely having a note also shields the
  // folder from RefreshUserDictionaries.
  unsaved_[dictionary.folder].push_back(
      {std::u16string(headword), std::u16string(reading),
       existing ? std::optional<LexiconEntry>(*existing) : std::nullopt});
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

// The reference points into a vector, so it must not be kept across a call that adds a user
// dictionary.
EngineSession::Dictionary& EngineSession::UserDictionary(uint32_t key, int32_t sub_id) {
  auto& user = Get(key).user;
  if (sub_id < 0 || static_cast<size_t>(sub_id) >= user.size()) {
    throw SdkError(kBadArgument, "no such user dictionary");
  }
  return user[sub_id];
}

// A file that cannot be examined gives the default stamp. The time joins seconds and nanoseconds
// into one number: 5 s and 7 ns make 5,000,000,007. Inode and size help to notice a replacement
// that carries the same time.
EngineSession::FileStamp EngineSession::StampOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  return {true, info.st_ino, info.st_size,
          int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::shared_ptr<Lexicon> EngineSession::LoadLexicon(const std::filesystem::path& folder,
                                                    bool may_be_missing) {
  std::filesystem::path file = DictionaryFile(folder);
  // Taken before reading. If the file changes in between, the cached stamp is the older one, so
  // the next load sees a difference and reads again.
  FileStamp stamp = StampOf(file);
  auto it = lexicons_.find(folder);
  // An unchanged file gives back the same object, including edits made to it in memory, and this
  // is how instances come to share a lexicon.
  if (it != lexicons_.end() && it->second.stamp == stamp) return it->second.lexicon;
  auto lexicon = std::make_shared<Lexicon>();
  if (stamp.exists) {
    auto bytes = ReadWholeFile(file);
    try {
      *lexicon = Lexicon::Parse(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const SdkError& error) {
      // Adds the file's path and turns any parse error into kFileError. The cache is not touched,
      // so the lexicon loaded earlier stays there.
      throw SdkError(kFileError, file.string() + ": " + error.what());
    }
  } else if (!may_be_missing) {
    throw SdkError(kFileError, "no dictionary " + file.string());
  }
  // Replaces just the cache's copy. Instances holding the former lexicon keep it alive through
  // their shared pointers until they load again.
  lexicons_[folder] = {stamp, lexicon};
  return lexicon;
}

}  // namespace pellam::standins
