/*
 * Reads and writes the registry values that decide which composite pairs are offered and which
 * pivot a pair gets. The three restricting modes are tested in a fixed order and the first true
 * one decides; with none true, the pairs pass unchanged. Per-pair values are found by appending
 * the pair name to a fixed prefix. EnsureFilterDefaults stores a marker that the filter itself
 * does not consult.
 */
#include "composite/composite_engine_filter_pref_file.h"

#include <algorithm>

#include "platform/text/utf.h"

namespace pellam::composite {
namespace {

constexpr std::string_view kFilterByAll = "Filter By All";
constexpr std::string_view kFilterByNone = "Filter By None";
constexpr std::string_view kFilterByPivot = "Filter By Pivot";
constexpr std::string_view kFilterBySelected = "Filter By Selected";

std::string PairValueName(std::string_view prefix, const std::u16string& pair_name) {
  return std::string(prefix) + ToUtf8(pair_name);
}

}  // namespace

CompositeEngineFilterPrefFile::CompositeEngineFilterPrefFile()
    : PrefFile(kCompanyName, "Composite Engine", "Filter") {}

bool CompositeEngineFilterPrefFile::Flag(std::string_view name) {
  bool value = false;
  return GetBool(name, value) && value;
}

void CompositeEngineFilterPrefFile::EnsureFilterDefaults() {
  // Presence counts, not value: a mode stored as 0 also keeps the default from being written.
  for (std::string_view mode : {kFilterByAll, kFilterByPivot, kFilterBySelected, kFilterByNone}) {
    DWORD ignored = 0;
    if (ReadDWORD(mode, ignored)) return;
  }
  SetDWORD(kFilterByAll, 1);
}

std::vector<LanguagePair> CompositeEngineFilterPrefFile::FilterCompositePairs(
    const std::vector<LanguagePair>& pairs) {
  if (Flag(kFilterByNone)) return {};
  std::vector<LanguagePair> kept;
  if (Flag(kFilterByPivot)) {
    std::u16string pivot;
    // Pivot mode with no stored language drops nothing, and the Selected mode is not consulted
    // after it.
    if (!GetWideString("Pivot Language", pivot) || pivot.empty()) return pairs;
    std::copy_if(pairs.begin(), pairs.end(), std::back_inserter(kept),
                 [&](const LanguagePair& p) { return p.source == pivot || p.target == pivot; });
    return kept;
  }
  if (Flag(kFilterBySelected)) {
    std::copy_if(pairs.begin(), pairs.end(), std::back_inserter(kept), [&](const LanguagePair& p) {
      DWORD selected = 1;
      return !ReadDWORD(PairValueName("Filter Selected_", MakePairName(p.source, p.target)),
                        selected) ||
             selected != 0;
    });
    return kept;
  }
  return pairs;
}

std::u16string CompositeEngineFilterPrefFile::ChoosePivot(
    std::u16string_view source, std::u16string_view target,
    const std::vector<std::u16string>& pivots) {
  std::u16string chosen;
  // A stored choice may name a pivot that does not join the pair now, so it counts only while it
  // is in `pivots`.
  if (GetWideString(PairValueName("PivotLanguage_", MakePairName(source, target)), chosen) &&
      std::find(pivots.begin(), pivots.end(), chosen) != pivots.end()) {
    return chosen;
  }
  return pivots.front();
}

}  // namespace pellam::composite
