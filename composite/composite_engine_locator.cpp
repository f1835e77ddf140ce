/*
 * Answers the locator calls by combining the cached engine inventory, the user's filter and the
 * pivot search. Both spec lists come from BuildCompositeEngineSpecs and differ only in whether the
 * stored filter narrows the candidates first. Results are cleared before the guarded bodies run,
 * and an array is handed over only once it is complete, so a failure on the way leaves an empty
 * VARIANT.
 */
#include "composite/composite_engine_locator.h"

#include <algorithm>

#include "composite/composite_engine_filter_pref_file.h"
#include "composite/installed_engines.h"
#include "composite/language_pair.h"
#include "composite/translation_engine_specification.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"

namespace pellam::composite {
namespace {

// The offered pairs in candidate order, as specifications in a VARIANT.
void BuildCompositeEngineSpecs(bool filter, VARIANT* out) {
  const InstalledEngines& installed = InstalledEngines::Cached();
  const std::vector<LanguagePair> direct = installed.DirectPairs();
  std::vector<LanguagePair> candidates = installed.CandidatePairs();
  if (filter) candidates = CompositeEngineFilterPrefFile().FilterCompositePairs(candidates);
  const std::vector<std::u16string>& names = installed.pair_names();
  std::vector<ComPtr<IDispatch>> descriptions;
  for (const LanguagePair& pair : candidates) {
    // A pair that an installed engine translates directly is left out, whatever the filter let
    // through.
    if (std::find(names.begin(), names.end(), MakePairName(pair.source, pair.target)) !=
        names.end()) {
      continue;
    }
    // The pivot search runs over the direct pairs, not the filtered candidates: the filter hides a
    // pair but does not take away legs that join another.
    if (FindPivotLanguages(pair.source, pair.target, direct).empty()) continue;
    descriptions.emplace_back(
        MakeComObject<TranslationEngineSpecification>(pair.source, pair.target));
  }
  // Leaves `out` as the caller initialised it, so an empty list is VT_EMPTY and not an array of no
  // elements.
  if (descriptions.empty()) return;
  SafeArray array = SafeArray::Vector(VT_DISPATCH, static_cast<ULONG>(descriptions.size()));
  for (LONG i = 0; i < static_cast<LONG>(descriptions.size()); ++i) {
    // SafeArrayPutElement takes its own reference to each object, so `descriptions` can release
    // its references on return.
    ThrowIfFailed(
        SafeArrayPutElement(array.Get(), &i, descriptions[static_cast<std::size_t>(i)].Get()));
  }
  out->vt = VT_ARRAY | VT_DISPATCH;
  out->parray = array.Detach();
}

}  // namespace

CompositeEngineLocator::CompositeEngineLocator() {
  try {
    CompositeEngineFilterPrefFile().EnsureFilterDefaults();
  } catch (...) {
    // Without writable settings the filter reads as offering every pair.
  }
}

HRESULT CompositeEngineLocator::get_AllTranslationEngineSpecs(VARIANT* lang_pairs) {
  if (!lang_pairs) return E_POINTER;
  VariantInit(lang_pairs);
  return GuardComCall({}, [&] {
    BuildCompositeEngineSpecs(true, lang_pairs);
    return S_OK;
  });
}

HRESULT CompositeEngineLocator::GetTranslationEngineSpec(BSTR source, BSTR target,
                                                         IDispatch** description) {
  // With a null argument *description is not written; past this check it is null until the object
  // is made.
  if (!source || !target || !description) return E_INVALIDARG;
  *description = nullptr;
  return GuardComCall({}, [&] {
    auto made = MakeComObject<TranslationEngineSpecification>(std::u16string(BstrView(source)),
                                                              std::u16string(BstrView(target)));
    *description = made.Detach();
    return S_OK;
  });
}

HRESULT CompositeEngineLocator::get_AllTranslationEngineSpecsUnfiltered(VARIANT* lang_pairs) {
  if (!lang_pairs) return E_POINTER;
  VariantInit(lang_pairs);
  return GuardComCall({}, [&] {
    BuildCompositeEngineSpecs(false, lang_pairs);
    return S_OK;
  });
}

HRESULT CompositeEngineLocator::get_AllPivotLanguagesForLanguagePair(BSTR source, BSTR target,
                                                                     LONG filter_engines,
                                                                     VARIANT* pivots) {
  if (!pivots) return E_POINTER;
  VariantInit(pivots);
  // Tested after VariantInit, so the caller gets VT_EMPTY along with E_INVALIDARG.
  if (!source || !target) return E_INVALIDARG;
  return GuardComCall({}, [&] {
    const InstalledEngines& installed = InstalledEngines::Cached();
    const std::vector<LanguagePair> pairs =
        filter_engines != 0
            ? CompositeEngineFilterPrefFile().FilterCompositePairs(installed.CandidatePairs())
            : installed.DirectPairs();
    const std::vector<std::u16string> found =
        FindPivotLanguages(BstrView(source), BstrView(target), pairs);
    // With nothing found this is an array of length 0 and the loop does not run; the spec lists
    // give VT_EMPTY instead.
    SafeArray array = SafeArray::Vector(VT_BSTR, static_cast<ULONG>(found.size()));
    for (LONG i = 0; i < static_cast<LONG>(found.size()); ++i) {
      Bstr text(found[static_cast<std::size_t>(i)]);
      // The array stores a copy of the string, so `text` frees its own at the end of each turn.
      ThrowIfFailed(SafeArrayPutElement(array.Get(), &i, text.Get()));
    }
    pivots->vt = VT_ARRAY | VT_BSTR;
    pivots->parray = array.Detach();
    return S_OK;
  });
}

}  // namespace pellam::composite
