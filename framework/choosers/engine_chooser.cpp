/*
 * Keeps a list of language pairs, a parallel list of which are choosable, and the current pair. A
 * reset collects candidates from the source, filters them by the owner's answer and then adopts
 * the owner's pair, or the first choosable one. A user's choice goes the other way: the owner may
 * veto it, is told, and only then does the current pair change. The static helpers take pair texts
 * apart for states, pictures and labels.
 */
#include "framework/choosers/engine_chooser.h"

#include <algorithm>
#include <utility>

#include "framework/engines/language_pair_filter.h"
#include "platform/text/utf.h"

namespace pellam::framework {

namespace {

std::vector<std::string> FilterPairs() {
  std::vector<std::string> pairs;
  for (const std::u16string& pair : LanguagePairFilter::Create().GetLanguagePairs()) {
    pairs.push_back(ToUtf8(pair));
  }
  return pairs;
}

// The first letter of `language`; when `other` starts with the same letter,
// also the first letter at which the two names differ, so that a pair and
// its reverse never read alike ("CS" for ChineseS against ChineseT).
std::string Abbreviation(const std::string& language, const std::string& other) {
  std::string letters = language.substr(0, 1);
  if (letters.empty() || !other.starts_with(letters)) return letters;
  const auto differs = std::mismatch(language.begin(), language.end(), other.begin(), other.end());
  // A name that is the start of the other has no differing letter: "Chinese" against "ChineseT"
  // stays "C", while the reverse gives "CT".
  if (differs.first != language.end()) letters += *differs.first;
  return letters;
}

}  // namespace

// The source is only stored here; the list stays empty until the first reset.
EngineChooser::EngineChooser(PairSource source)
    : source_(source ? std::move(source) : PairSource(FilterPairs)) {}

void EngineChooser::SetOwner(Owner* owner, bool force) {
  // A new chooser already has a null owner, so passing null without force does not fill the list.
  if (owner == owner_ && !force) return;
  owner_ = owner;
  Reset();
}

void EngineChooser::Reset() {
  // The list comes first, because the fallback for the current pair is picked from it.
  RefreshPairs();
  SyncFromOwner();
}

void EngineChooser::RefreshPairs() {
  pairs_.clear();
  enabled_.clear();
  std::vector<std::string> candidates;
  try {
    candidates = source_();
  } catch (...) {
    // A missing or failing filter offers nothing; the button then shows the
    // unknown pair and an empty menu.
  }
  for (std::string& candidate : candidates) {
    const int state = QueryPairState(SourceLanguage(candidate), TargetLanguage(candidate));
    // Both lists grow together after this test, so one index serves both.
    if (state != kGrayed && state != kOffered) continue;
    pairs_.push_back(std::move(candidate));
    enabled_.push_back(state == kOffered);
  }
}

void EngineChooser::SyncFromOwner() {
  std::string candidate;
  if (owner_) {
    try {
      candidate = owner_->GetCurrentLanguagePair();
    } catch (...) {
      // A failing owner is treated like one without a pair, which leads to the fallback below.
      candidate.clear();
    }
  }
  if (candidate.empty()) {
    // Grayed pairs are passed over. If none is choosable, the candidate stays empty and so the
    // current pair becomes empty. The owner is not told of a pair picked here.
    const auto first = std::find(enabled_.begin(), enabled_.end(), true);
    if (first != enabled_.end()) candidate = pairs_[first - enabled_.begin()];
  }
  // Compared first, so a reset that ends on the same pair sends no change notice.
  if (candidate != current_pair_) {
    current_pair_ = std::move(candidate);
    OnCurrentPairChanged();
  }
}

int EngineChooser::QueryPairState(std::string_view source, std::string_view target) const {
  return owner_ ? owner_->GetLanguagePairState(source, target) : kOffered;
}

void EngineChooser::SelectPair(std::string_view pair) {
  if (pair == current_pair_) return;
  if (std::find(pairs_.begin(), pairs_.end(), pair) == pairs_.end()) return;
  // Copied before the owner is called: `pair` may point into the list, which a reset made from
  // those calls would rebuild.
  std::string chosen(pair);
  if (owner_) {
    if (!owner_->CanChangeLanguagePair(chosen)) return;
    // If the owner throws here, the current pair is still the old one.
    owner_->SetCurrentLanguagePair(chosen);
  }
  current_pair_ = std::move(chosen);
  OnCurrentPairChanged();
}

std::string EngineChooser::SourceLanguage(std::string_view pair) {
  return std::string(pair.substr(0, pair.find(' ')));
}

std::string EngineChooser::TargetLanguage(std::string_view pair) {
  const std::size_t blank = pair.rfind(' ');
  return std::string(blank == std::string_view::npos ? pair : pair.substr(blank + 1));
}

std::string EngineChooser::ReversePair(std::string_view pair) {
  // "English to Japanese" becomes "Japanese to English"; a text without a blank appears on both
  // sides.
  return TargetLanguage(pair) + " to " + SourceLanguage(pair);
}

std::string EngineChooser::PairPictureName(std::string_view pair) {
  return "LanguagePickerBM_" +
         (pair.empty() ? std::string("Unknown") : SourceLanguage(pair) + TargetLanguage(pair));
}

std::string EngineChooser::ShortPairText() const {
  if (current_pair_.empty()) return "?->?";
  const std::string source = SourceLanguage(current_pair_);
  const std::string target = TargetLanguage(current_pair_);
  // Each side is shortened against the other, so the two calls swap their arguments.
  return Abbreviation(source, target) + "->" + Abbreviation(target, source);
}

}  // namespace pellam::framework
