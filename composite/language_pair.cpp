#include "composite/language_pair.h"

#include <algorithm>

namespace pellam::composite {
namespace {

constexpr std::u16string_view kTo = u" to ";

}  // namespace

std::u16string MakePairName(std::u16string_view source, std::u16string_view target) {
  std::u16string name(source);
  name += kTo;
  name += target;
  return name;
}

std::vector<LanguagePair> SplitPairNames(const std::vector<std::u16string>& pair_names) {
  std::vector<LanguagePair> pairs;
  for (const std::u16string& name : pair_names) {
    const std::size_t at = name.find(kTo);
    if (at == std::u16string::npos) continue;
    pairs.push_back({name.substr(0, at), name.substr(at + kTo.size())});
  }
  return pairs;
}

std::vector<LanguagePair> CombineLanguagePairs(const std::vector<std::u16string>& sources,
                                               const std::vector<std::u16string>& targets) {
  std::vector<LanguagePair> pairs;
  for (const std::u16string& source : sources) {
    for (const std::u16string& target : targets) {
      if (source != target) pairs.push_back({source, target});
    }
  }
  return pairs;
}

std::vector<std::u16string> FindPivotLanguages(std::u16string_view source,
                                               std::u16string_view target,
                                               const std::vector<LanguagePair>& pairs) {
  std::vector<std::u16string> second_hops;
  for (const LanguagePair& pair : pairs) {
    if (pair.target == target) second_hops.push_back(pair.source);
  }
  std::vector<std::u16string> pivots;
  for (const LanguagePair& pair : pairs) {
    if (pair.source != source) continue;
    if (std::find(second_hops.begin(), second_hops.end(), pair.target) != second_hops.end()) {
      pivots.push_back(pair.target);
    }
  }
  return pivots;
}

}  // namespace pellam::composite
