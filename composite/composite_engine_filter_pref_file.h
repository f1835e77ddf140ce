// CompositeEngineFilterPrefFile: the user's choice of which composite pairs
// are offered and which pivot each pair uses, under
// HKEY_CURRENT_USER\Software\Halvorn_Corp\PellamV21\Composite Engine\Filter.
//
//   "Filter By None"      DWORD  nonzero: no composite pair is offered
//   "Filter By Pivot"     DWORD  nonzero: only pairs with "Pivot Language" on a side
//   "Filter By Selected"  DWORD  nonzero: only pairs whose
//                                "Filter Selected_<pair name>" is missing or nonzero
//   "Filter By All"       DWORD  mode marker only (written by EnsureFilterDefaults)
//   "PivotLanguage_<pair name>"  the pivot the user chose for a pair
//
// The first true mode wins in the order None, Pivot, Selected. Values of
// another type count as missing. Every call reads the registry anew.
// One object per thread at a time; objects are cheap.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/prefs/pref_file.h"
#include "composite/language_pair.h"

namespace pellam::composite {

class CompositeEngineFilterPrefFile : public PrefFile {
 public:
  CompositeEngineFilterPrefFile();

  // Writes "Filter By All" = 1 when none of the four mode values exists as a
  // DWORD; never changes an existing value.
  void EnsureFilterDefaults();

  // The pairs that pass the user's filter, in input order.
  std::vector<LanguagePair> FilterCompositePairs(const std::vector<LanguagePair>& pairs);

  // The user's pivot for the pair when it is one of `pivots`, else the
  // first of them. `pivots` must not be empty.
  std::u16string ChoosePivot(std::u16string_view source, std::u16string_view target,
                             const std::vector<std::u16string>& pivots);

 private:
  bool Flag(std::string_view name);
};

}  // namespace pellam::composite
