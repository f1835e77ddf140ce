/*
 * Turns a tagged Japanese sentence into Chinese word order by returning indices into the words and
 * rewriting their translations in place. Word patterns are joined first, because that changes
 * which words end a clause; then each stretch up to punctuation or a conjunctive particle goes to
 * a fresh ClauseArranger. The arranger groups words into phrases, merges modifiers, finds the
 * predicate, decides which phrases follow the verb, and only then renders. Phrases hold pointers
 * and indices into the one shared vector, so its size must stay fixed throughout. A word with an
 * empty translation can still be in the order.
 */
#include "standins/engine/clause_grammar.h"

#include <algorithm>
#include <string_view>

namespace pellam::standins {
namespace {

using Role = WordRole;

// Compared with base forms. One of these as a content word anywhere in the sentence, even in
// another clause, keeps か from becoming 吗.
constexpr std::u16string_view kQuestionWords[] = {
    u"何", u"なに", u"誰", u"だれ", u"どこ", u"いつ", u"どう", u"どれ", u"どの", u"なぜ",
    u"どうして", u"いくら", u"いくつ", u"どちら", u"どんな"};
// Predicates whose が marks what in Chinese is their object: 日本語が分かる -> 懂日语.
constexpr std::u16string_view kObjectTakingGa[] = {u"好き", u"嫌い", u"欲しい", u"分かる",
                                                   u"わかる", u"できる", u"要る"};
// Words for people: a phrase of one of them before と is a companion (和朋友).
constexpr std::u16string_view kPeople[] = {
    u"友達", u"友人", u"家族", u"先生", u"父", u"母", u"兄", u"姉", u"弟", u"妹", u"子供",
    u"両親", u"彼", u"彼女", u"恋人", u"同僚", u"先輩", u"後輩", u"夫", u"妻", u"息子", u"娘",
    u"みんな", u"皆", u"皆さん", u"主人", u"お父さん", u"お母さん", u"お兄さん", u"お姉さん",
    u"子ども", u"社長", u"医者", u"学生", u"人"};
// Verbs of weather whose が-subject comes after them in Chinese: 雨が降る -> 下雨.
constexpr std::u16string_view kSubjectAfterVerb[] = {u"降る", u"降りる", u"吹く"};
// Places a に before a verb with an object points at: ここに書く -> 在这里写.
constexpr std::u16string_view kPlaceWords[] = {u"ここ", u"そこ", u"あそこ", u"どこ", u"上",
                                               u"中", u"下", u"前", u"後ろ", u"隣", u"横"};

template <size_t N>
bool OneOf(std::u16string_view text, const std::u16string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), text) != std::end(list);
}

bool IsFunction(const SentenceWord& word) {
  return word.role == Role::kParticle || word.role == Role::kAuxiliary;
}

bool IsContent(const SentenceWord& word) {
  return !IsFunction(word) && word.role != Role::kPunctuation && word.role != Role::kBlank;
}

bool IsNounLike(Role role) {
  return role == Role::kNoun || role == Role::kTimeNoun || role == Role::kCounter;
}

bool IsParticle(const SentenceWord& word, std::u16string_view base) {
  return word.role == Role::kParticle && word.base == base;
}

bool IsAuxiliary(const SentenceWord& word, std::u16string_view base) {
  return word.role == Role::kAuxiliary && word.base == base;
}

bool IsCopula(const SentenceWord& word) {
  return IsAuxiliary(word, u"です") || IsAuxiliary(word, u"だ");
}

bool IsNegation(const SentenceWord& word) {
  return IsAuxiliary(word, u"ない") || IsAuxiliary(word, u"ん") || IsAuxiliary(word, u"ぬ");
}

// Reduces a word to grammar: with its translation cleared it prints nothing until a later rule
// gives it one. `base` is taken by value, so a caller can pass a copy of the word's own base.
void MakeAuxiliary(SentenceWord& word, std::u16string base) {
  word.role = Role::kAuxiliary;
  word.base = std::move(base);
  word.entry = nullptr;
  word.sense = nullptr;
  word.translation.clear();
}

// Rewrites the patterns whose words act together: the negated copula
// (学生ではありません), a verbal noun with する (勉強する), and helper verbs
// after て (住んでいる, 待ってください).
void JoinPatterns(std::vector<SentenceWord>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    SentenceWord& word = words[i];
    bool after_content = i > 0 && IsContent(words[i - 1]);
    if (after_content && (IsParticle(word, u"で") || IsAuxiliary(word, u"だ") ||
                          IsParticle(word, u"じゃ"))) {
      // 学生ではありません arrives as 学生, で, は, ある, ます, ん. で becomes です, and は and ある become auxiliaries,
      // so KindOf later finds a noun with a copula and ん negates it: 不是学生. As an auxiliary, は no
      // longer counts as the phrase's particle.
      size_t next = i + 1;
      if (next < words.size() && IsParticle(words[next], u"は")) ++next;
      if (next < words.size() &&
          ((words[next].role == Role::kVerb && words[next].base == u"ある") ||
           IsAuxiliary(words[next], u"ない"))) {
        MakeAuxiliary(word, u"です");
        for (size_t k = i + 1; k < next; ++k) MakeAuxiliary(words[k], u"は");
        if (words[next].role == Role::kVerb) MakeAuxiliary(words[next], u"ある");
      }
    }
    // In 勉強する the noun becomes the verb of the clause and する falls silent. In 勉強をする the word
    // before is を, so する stays a verb of its own.
    if (word.role == Role::kVerb && word.base == u"する" && i > 0 &&
        (words[i - 1].role == Role::kNoun || words[i - 1].role == Role::kVerbalNoun) &&
        words[i - 1].detail == "サ変接続") {
      words[i - 1].role = Role::kVerbalNoun;
      MakeAuxiliary(word, u"する");
    }
    // In 住んでいる, making て an auxiliary stops EndsClause from splitting after it, and いる as an
    // auxiliary cannot start a phrase and take the predicate's place. The helper keeps its base
    // because Arrange looks for くださる.
    if ((IsParticle(word, u"て") || IsParticle(word, u"で")) && word.detail == "接続助詞" &&
        i + 1 < words.size() && words[i + 1].role == Role::kVerb &&
        words[i + 1].detail == "非自立") {
      MakeAuxiliary(word, u"て");
      MakeAuxiliary(words[i + 1], std::u16string(words[i + 1].base));
    }
  }
}

// A run of content words and the function words after them. Modifiers (の,
// な, coordinating と) are merged into the phrase they modify.
struct Phrase {
  size_t begin = 0;
  size_t end = 0;
  size_t head = 0;  // last content word
  bool has_content = false;
  // Points into the words vector, so its index can be recovered by subtraction; it would dangle if
  // the vector reallocated.
  const SentenceWord* particle = nullptr;  // the last particle, if any
};

// These roles do not join a neighbouring content word: in 今日学校に, 今日 is a phrase of its own.
bool StandsAlone(Role role) {
  return role == Role::kAdverb || role == Role::kTimeNoun || role == Role::kPhrase;
}

// Content after a function word opens a new phrase, as does a verb or adjective wherever it
// stands, so 私は本を買った gives 私は, 本を, 買った. Neighbouring nouns stay together as a compound, and a
// blank joins the current phrase.
std::vector<Phrase> Phrases(const std::vector<SentenceWord>& words, size_t begin, size_t end) {
  std::vector<Phrase> phrases;
  bool after_function = true;
  for (size_t i = begin; i < end; ++i) {
    const SentenceWord& word = words[i];
    bool starts = phrases.empty();
    if (!starts && IsContent(word)) {
      const Phrase& last = phrases.back();
      bool predicate = word.role == Role::kVerb || word.role == Role::kAdjective;
      starts = after_function || !last.has_content || StandsAlone(word.role) ||
               StandsAlone(words[last.head].role) || predicate;
    }
    if (starts) phrases.push_back({i, i, i, false, nullptr});
    Phrase& phrase = phrases.back();
    phrase.end = i + 1;
    if (IsContent(word)) {
      phrase.head = i;
      phrase.has_content = true;
      after_function = false;
    } else if (IsFunction(word)) {
      after_function = true;
      // A later particle replaces an earlier one: には counts as は.
      if (word.role == Role::kParticle) phrase.particle = &word;
    }
  }
  return phrases;
}

bool IsPerson(const std::vector<SentenceWord>& words, const Phrase& phrase) {
  const SentenceWord& head = words[phrase.head];
  if (head.detail == "代名詞" || OneOf(head.base, kPeople)) return true;
  for (size_t i = phrase.begin; i < phrase.end; ++i) {
    if (IsAuxiliary(words[i], u"さん")) return true;
  }
  return false;
}

// True when the particle of `phrase` makes it a modifier of the phrase after it.
bool Modifies(const std::vector<SentenceWord>& words, const Phrase& phrase, const Phrase& next) {
  const SentenceWord* particle = phrase.particle;
  const SentenceWord& last = words[phrase.end - 1];
  // な before a noun is だ in this conjugation. It is an auxiliary, so it has to be tested before
  // the particle check below.
  if (IsAuxiliary(last, u"だ") && last.conjugation == "体言接続") return true;
  if (!phrase.has_content || particle != &last) return false;
  if (particle->base == u"の" || particle->base == u"や") return true;
  // 父と母は is one subject and 本とノートを one object, so they merge, but 友達と映画を stays apart so that と can
  // become the companion's 和.
  if (particle->base == u"と" && particle->detail == "並立助詞") {
    const SentenceWord* next_particle = next.particle;
    bool subject = next_particle != nullptr &&
                   (next_particle->base == u"は" || next_particle->base == u"が" ||
                    next_particle->base == u"も");
    return subject || !IsPerson(words, phrase);
  }
  return false;
}

// Follows chains: each step tests the piece absorbed last, so 私の友達の本を becomes one phrase with head
// 本 and particle を. The inner の are then no longer the phrase's particle and are rendered in place
// as 的.
std::vector<Phrase> MergeModifiers(const std::vector<SentenceWord>& words,
                                   std::vector<Phrase> phrases) {
  std::vector<Phrase> merged;
  for (size_t i = 0; i < phrases.size(); ++i) {
    Phrase phrase = phrases[i];
    while (i + 1 < phrases.size() && phrases[i + 1].has_content &&
           Modifies(words, phrases[i].has_content ? phrases[i] : phrase, phrases[i + 1])) {
      ++i;
      phrase.end = phrases[i].end;
      phrase.head = phrases[i].head;
      phrase.particle = phrases[i].particle;
    }
    merged.push_back(phrase);
  }
  return merged;
}

std::u16string_view CaseOf(const Phrase& phrase) {
  return phrase.particle != nullptr ? std::u16string_view(phrase.particle->base)
                                    : std::u16string_view();
}

enum class Predicate { kNone, kVerb, kAdjective, kCopula };

// The copula decides only for nouns: 学生です is a predicate, 学生 alone is not. 好き and 欲しい count as
// verbs so that their が-phrase can follow them as an object.
Predicate KindOf(const std::vector<SentenceWord>& words, const Phrase& phrase) {
  if (!phrase.has_content) return Predicate::kNone;
  const SentenceWord& head = words[phrase.head];
  bool copula = false;
  for (size_t i = phrase.head + 1; i < phrase.end; ++i) copula = copula || IsCopula(words[i]);
  switch (head.role) {
    case Role::kVerb:
    case Role::kVerbalNoun:
      return Predicate::kVerb;
    case Role::kAdjective:
      return OneOf(head.base, kObjectTakingGa) ? Predicate::kVerb : Predicate::kAdjective;
    case Role::kNominalAdjective:
      return OneOf(head.base, kObjectTakingGa) ? Predicate::kVerb : Predicate::kAdjective;
    case Role::kNoun:
    case Role::kTimeNoun:
    case Role::kCounter:
      return copula ? Predicate::kCopula : Predicate::kNone;
    default:
      return Predicate::kNone;
  }
}

// The preposition a particle becomes before its noun, or null.
const char16_t* PrepositionOf(const SentenceWord& particle, bool companion, bool recipient,
                              bool place) {
  // The detail keeps apart particles spelled alike: から as a case particle is 从, but as a
  // conjunction it is left to InPlaceTranslation, which gives 所以. Place is tried before recipient,
  // so に becomes 在 when both hold.
  if (particle.base == u"で" && particle.detail == "格助詞") return u"在";
  if (particle.base == u"から" && particle.detail == "格助詞") return u"从";
  if (particle.base == u"まで") return u"到";
  if (particle.base == u"より") return u"比";
  if (particle.base == u"と" && companion) return u"和";
  if (particle.base == u"に" && place) return u"在";
  if (particle.base == u"に" && recipient) return u"给";
  return nullptr;
}

// The Chinese of a function word that stays where it is, outside predicates.
const char16_t* InPlaceTranslation(const SentenceWord& word) {
  // The result is never null; an empty string means that the particle prints nothing, as for は and
  // を.
  if (word.role == Role::kParticle) {
    if (word.base == u"の" && word.detail == "連体化") return u"的";
    if (word.base == u"と" || word.base == u"や") return u"和";
    if (word.base == u"か" && word.detail != "終助詞") return u"或";
    if (word.base == u"が" && word.detail == "接続助詞") return u"但是";
    if (word.base == u"けど" || word.base == u"けれど" || word.base == u"けれども") {
      return u"但是";
    }
    if ((word.base == u"から" || word.base == u"ので") && word.detail == "接続助詞") {
      return u"所以";
    }
    if (word.base == u"ば") return u"的话";
    return u"";
  }
  if (IsAuxiliary(word, u"だ") && word.conjugation == "体言接続") return u"的";
  return u"";
}

// Arranges one clause and appends to the caller's order. recipient_, place_ and request_ are set
// along the way and not reset, so each clause needs a new object.
class ClauseArranger {
 public:
  ClauseArranger(std::vector<SentenceWord>& words, bool question_word, std::vector<size_t>& order)
      : words_(words), question_word_(question_word), order_(order) {}

  // Arranges words [begin, end); returns true when the clause asks a question
  // with か.
  bool Arrange(size_t begin, size_t end) {
    phrases_ = MergeModifiers(words_, Phrases(words_, begin, end));
    if (phrases_.empty()) return false;
    size_t p = phrases_.size() - 1;
    while (p > 0 && !phrases_[p].has_content) --p;
    Predicate kind = KindOf(words_, phrases_[p]);
    // A clause without a predicate, such as 私の本, keeps its phrase order.
    if (kind == Predicate::kNone) {
      for (size_t i = 0; i < phrases_.size(); ++i) Render(phrases_[i], i);
      return false;
    }
    // Has to run before any Render: it sets recipient_ and place_, on which the choice of
    // preposition depends.
    std::vector<bool> moves = Movers(p, kind);
    for (size_t k = phrases_[p].head + 1; k < phrases_[p].end; ++k) {
      if (IsAuxiliary(words_[k], u"くださる")) {
        words_[k].translation = u"请";  // a request opens the clause: 请写名字
        Emit(k);
        // Makes RenderPredicate pass over this word, which would otherwise lose its 请 and be
        // emitted twice.
        request_ = k;
      }
    }
    // も is held back until the phrases in front are out, so that 也 stands right before the
    // predicate: 私も本を読む gives 我也读书.
    std::vector<size_t> also;
    for (size_t i = 0; i < p; ++i) {
      if (moves[i]) continue;
      if (phrases_[i].particle != nullptr && phrases_[i].particle->base == u"も") {
        also.push_back(static_cast<size_t>(phrases_[i].particle - words_.data()));
      }
      Render(phrases_[i], i);
    }
    for (size_t index : also) {
      words_[index].translation = u"也";
      order_.push_back(index);
    }
    bool question = RenderPredicate(phrases_[p], kind, [&] {
      // Two passes, counters first: 本を三冊買った gives 买了三本书, although the object came first in
      // Japanese.
      for (bool counters : {true, false}) {
        for (size_t i = 0; i < p; ++i) {
          bool counter = words_[phrases_[i].head].role == Role::kCounter;
          if (moves[i] && counter == counters) Render(phrases_[i], i);
        }
      }
    });
    for (size_t i = p + 1; i < phrases_.size(); ++i) Render(phrases_[i], i);
    return question;
  }

 private:
  bool IsAttributive(size_t i) const {
    return i + 1 < phrases_.size() && phrases_[i].particle == nullptr &&
           words_[phrases_[i + 1].begin].role != Role::kVerb && IsContent(words_[phrases_[i + 1].begin]) &&
           IsNounLike(words_[phrases_[i + 1].head].role);
  }

  // Which phrases before the predicate `p` move after its verb.
  std::vector<bool> Movers(size_t p, Predicate kind) {
    // Only verbs take phrases behind them. For the other kinds every entry stays false, which is
    // why RenderPredicate can leave out `movers` for a copula.
    std::vector<bool> moves(p, false);
    if (kind != Predicate::kVerb) return moves;
    SentenceWord& head = words_[phrases_[p].head];
    bool existence = head.role == Role::kVerb && (head.base == u"ある" || head.base == u"いる");
    bool has_object = false;
    bool has_subject = false;
    for (size_t i = 0; i < p; ++i) {
      has_object = has_object || CaseOf(phrases_[i]) == u"を";
      has_subject = has_subject || CaseOf(phrases_[i]) == u"が";
    }
    // ある and いる depend on が: 本がある gives 有书, while 本はここにある gives 书在这里, with the place moved behind
    // 在.
    if (existence) head.translation = has_subject ? u"有" : u"在";
    for (size_t i = 0; i < p; ++i) {
      std::u16string_view case_of = CaseOf(phrases_[i]);
      Role role = words_[phrases_[i].head].role;
      bool timed = role == Role::kTimeNoun || role == Role::kCounter;
      if (case_of == u"を" || case_of == u"へ") {
        moves[i] = true;
      } else if (case_of == u"が") {
        moves[i] = (existence && has_subject) || OneOf(head.base, kObjectTakingGa) ||
                   OneOf(head.base, kSubjectAfterVerb);
      } else if (case_of == u"に" && !timed) {
        // Without an object the に-phrase follows the verb: 学校に行く gives 去学校. With one it stays in
        // front and takes a preposition: 在 in ここに名前を書く, 给 in 友達に本をあげる.
        moves[i] = existence ? !has_subject : !has_object;
        bool place = OneOf(words_[phrases_[i].head].base, kPlaceWords);
        if (!existence && has_object) (place ? place_ : recipient_) = true;
      } else if (case_of.empty() && role == Role::kCounter && has_object) {
        moves[i] = true;  // a quantity goes before its object: 买了三本书
      }
    }
    // 帰る becomes 回 only when something follows it, as in 家に帰る, 回家; alone it keeps the translation
    // it came with.
    if (head.base == u"帰る" && std::find(moves.begin(), moves.end(), true) != moves.end()) {
      head.translation = u"回";
    }
    return moves;
  }

  void Emit(size_t index) { order_.push_back(index); }

  // The phrase in place: its preposition first, then its words with the
  // particles that stay in place.
  void Render(const Phrase& phrase, size_t i) {
    const SentenceWord* particle = phrase.particle;
    size_t particle_index = particle ? static_cast<size_t>(particle - words_.data()) : SIZE_MAX;
    bool companion = particle && particle->base == u"と" && phrase.has_content;
    const char16_t* preposition =
        particle && phrase.has_content ? PrepositionOf(*particle, companion, recipient_, place_) : nullptr;
    if (preposition != nullptr) {
      // The particle's own word carries the preposition and is emitted ahead of the noun: 学校で
      // gives 在学校.
      words_[particle_index].translation = preposition;
      Emit(particle_index);
    }
    bool attributive = IsAttributive(i);
    size_t last_emitted = SIZE_MAX;
    for (size_t k = phrase.begin; k < phrase.end; ++k) {
      if (k == particle_index && (preposition != nullptr || particle->base == u"も")) continue;
      SentenceWord& word = words_[k];
      if (IsFunction(word)) word.translation = InPlaceTranslation(word);
      Emit(k);
      // 的 must attach to a word that prints something, so silent words such as た are passed over.
      if (!word.translation.empty()) last_emitted = k;
    }
    Role head = words_[phrase.head].role;
    // 買った本 on its own gives 买的书. An adjective takes 的 only when its translation is longer than one
    // UTF-16 unit: 漂亮 does, 大 does not.
    if (attributive && last_emitted != SIZE_MAX &&
        (head == Role::kVerb || head == Role::kVerbalNoun ||
         ((head == Role::kAdjective || head == Role::kNominalAdjective) &&
          words_[phrase.head].translation.size() > 1))) {
      words_[last_emitted].translation += u"的";
    }
  }

  // Emits the predicate phrase in Chinese order, with `movers` after its
  // verb. Returns true when it ends in a question with か.
  template <typename Movers>
  bool RenderPredicate(const Phrase& phrase, Predicate kind, Movers&& movers) {
    SentenceWord& head = words_[phrase.head];
    size_t head_index = phrase.head;
    // Indices of the words that get a new place; SIZE_MAX means absent. For copula, negation and
    // past the first match counts, for たい the last.
    size_t copula = SIZE_MAX, negation = SIZE_MAX, past = SIZE_MAX, want = SIZE_MAX;
    size_t request = request_;
    bool question = false;
    for (size_t k = head_index + 1; k < phrase.end; ++k) {
      if (k == request_) continue;
      SentenceWord& word = words_[k];
      word.translation.clear();
      if (IsCopula(word) && copula == SIZE_MAX) copula = k;
      if (IsNegation(word) && negation == SIZE_MAX) negation = k;
      if (IsAuxiliary(word, u"た") && past == SIZE_MAX) past = k;
      if (IsAuxiliary(word, u"たい")) want = k;
      if (IsAuxiliary(word, u"う") || IsAuxiliary(word, u"よう")) word.translation = u"吧";
      // Only a か that ends the phrase asks. In 何を食べますか the question word makes 吗 needless, but the
      // clause still counts as a question, so its 。 becomes ？.
      if (word.role == Role::kParticle && word.base == u"か" && k == phrase.end - 1) {
        question = true;
        word.translation = question_word_ ? u"" : u"吗";
      }
      if (word.role == Role::kParticle && word.detail == "接続助詞") {
        word.translation = InPlaceTranslation(word);
      }
    }
    // A verb that is past, or is 有, takes 没, otherwise 不: 食べなかった gives 没吃, 食べない gives 不吃, 本がありません
    // gives 没有书.
    if (negation != SIZE_MAX) {
      bool none = kind == Predicate::kVerb && (past != SIZE_MAX || head.translation == u"有");
      words_[negation].translation = none ? u"没" : u"不";
    }
    if (want != SIZE_MAX) words_[want].translation = u"想";
    // Steps back one phrase by address, so `phrase` has to be an element of phrases_, not a copy;
    // the test against the front keeps it from stepping before the first.
    bool adverb_before = phrase.begin > 0 && head_index == phrase.begin &&
                         !phrases_.empty() && &phrase != &phrases_.front() &&
                         words_[(&phrase - 1)->head].role == Role::kAdverb;
    // A bare adjective gets 很, so 新しい gives 很新; a negation, or an adverb in front as in とても新しい,
    // rules it out.
    if (kind == Predicate::kAdjective && negation == SIZE_MAX && !adverb_before &&
        !head.translation.starts_with(u"很")) {
      head.translation = u"很" + head.translation;
    }
    if (kind == Predicate::kVerb && past != SIZE_MAX && negation == SIZE_MAX) {
      words_[past].translation = u"了";
    }
    auto emit_if = [&](size_t index) {
      if (index != SIZE_MAX) Emit(index);
    };
    auto before_head = [&] {
      emit_if(want);
      emit_if(negation);
    };
    // What no rule placed comes last, in its old order, so 吗, 吧 and conjunctions such as 所以 end
    // the clause.
    auto rest = [&] {
      for (size_t k = head_index + 1; k < phrase.end; ++k) {
        if (k != copula && k != negation && k != past && k != want && k != request) Emit(k);
      }
    };
    // 学生ではありません gives 不, 是, 学生. The whole noun phrase with its modifiers follows 是, so 私の本です gives
    // 是我的书.
    if (kind == Predicate::kCopula) {
      before_head();
      if (copula != SIZE_MAX) {
        words_[copula].translation = u"是";
        Emit(copula);
      }
      for (size_t k = phrase.begin; k <= head_index; ++k) {
        if (IsFunction(words_[k])) words_[k].translation = InPlaceTranslation(words_[k]);
        Emit(k);
      }
      emit_if(past);
      rest();
      return question;
    }
    for (size_t k = phrase.begin; k < head_index; ++k) {
      if (IsFunction(words_[k])) words_[k].translation = InPlaceTranslation(words_[k]);
      Emit(k);
    }
    // 私は本を買いました ends up as 我, 买, 了, 书. With 買いませんでした it is 我, 没, 买, 书: the past and the copula are
    // emitted too but stay empty.
    before_head();
    Emit(head_index);
    emit_if(past);
    movers();
    emit_if(copula);
    rest();
    return question;
  }

  std::vector<SentenceWord>& words_;
  bool question_word_;
  std::vector<size_t>& order_;
  std::vector<Phrase> phrases_;
  bool recipient_ = false;
  bool place_ = false;
  size_t request_ = SIZE_MAX;  // the request ending already emitted
};

// JoinPatterns has already run, so a て with a helper verb is an auxiliary by now and does not end
// a clause; a plain conjunctive て does.
bool EndsClause(const SentenceWord& word) {
  return word.role == Role::kParticle && word.detail == "接続助詞";
}

}  // namespace

std::vector<size_t> ArrangeInChineseOrder(std::vector<SentenceWord>& words) {
  JoinPatterns(words);
  bool question_word = std::any_of(words.begin(), words.end(), [](const SentenceWord& word) {
    return IsContent(word) && OneOf(word.base, kQuestionWords);
  });
  std::vector<size_t> order;
  order.reserve(words.size());
  bool question = false;
  size_t i = 0;
  while (i < words.size()) {
    if (words[i].role == Role::kPunctuation) {
      // `question` describes the clause just before this mark and is cleared below, so a second
      // mark in a row is left alone.
      if (question && (words[i].translation == u"。" || words[i].translation == u".")) {
        words[i].translation = u"？";
      }
      if (words[i].translation == u"、") words[i].translation = u"，";
      question = false;
      order.push_back(i++);
      continue;
    }
    // words[i] is not punctuation here, so the clause holds at least one word and the outer loop
    // advances. The increment keeps the ending particle in its own clause: 雨が降るから、行かない splits
    // after から.
    size_t end = i;
    while (end < words.size() && words[end].role != Role::kPunctuation) {
      if (EndsClause(words[end++])) break;
    }
    ClauseArranger arranger(words, question_word, order);
    question = arranger.Arrange(i, end);
    i = end;
  }
  return order;
}

}  // namespace pellam::standins
