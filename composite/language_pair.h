// Language pairs as the composite engine reasons about them: a pair name is
// "<source> to <target>" ("Japanese to English"); direct pairs are what the
// installed engines translate, candidate pairs every source with every other
// target, and a pivot a language that joins a source to a target through two
// pairs of a list. All comparisons are exact over UTF-16 units.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellam::composite {

struct LanguagePair {
  std::u16string source;
  std::u16string target;
  bool operator==(const LanguagePair&) const = default;
};

std::u16string MakePairName(std::u16string_view source, std::u16string_view target);

// Each name split at its first " to "; names without one are dropped.
std::vector<LanguagePair> SplitPairNames(const std::vector<std::u16string>& pair_names);

// Every (s, t) with s != t, sources outside, targets inside, in list order.
std::vector<LanguagePair> CombineLanguagePairs(const std::vector<std::u16string>& sources,
                                               const std::vector<std::u16string>& targets);

// The targets of `pairs` leaving `source` that are also sources of pairs
// reaching `target`, in the order of the first; a pair listed twice gives
// its pivot twice.
std::vector<std::u16string> FindPivotLanguages(std::u16string_view source,
                                               std::u16string_view target,
                                               const std::vector<LanguagePair>& pairs);

}  // namespace pellam::composite
