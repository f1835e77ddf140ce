/*
 * Answers filter queries from the engine locator's current list. GetLanguagePairs passes that list
 * on as it comes from OfferedPairs, while GetLanguages takes the same pairs apart into distinct
 * languages. A new locator is created for each of these calls and nothing is cached. Both methods
 * check and clear the out argument first, then work inside GuardComCall, because the helpers raise
 * exceptions on failed HRESULTs.
 */
#include "standins/filter/language_pair_filter_object.h"

#include <algorithm>

#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "standins/locator/locator_client.h"

namespace pellam::standins {
namespace {

constexpr std::u16string_view kDefaultPair = u"English to Japanese";
constexpr std::u16string_view kTo = u" to ";

// The pairs the locator lists, the default pair first when it is installed.
std::vector<std::u16string> OfferedPairs() {
  ComPtr<ITranslationEngineLocator> locator = CreateEngineLocator();
  Variant answer;
  // Flag 1 asks for the pairs of the wild-card locators too, not just the direct ones.
  ThrowIfFailed(locator->GetLanguagePairs(1, answer.Receive()));
  std::vector<std::u16string> list = VariantToWStringVector(*answer);
  if (const auto home = std::find(list.begin(), list.end(), kDefaultPair); home != list.end()) {
    // Rotating keeps the order of the rest: A, B, default, C becomes default, A, B, C.
    std::rotate(list.begin(), home, home + 1);
  }
  return list;
}

}  // namespace

LanguagePairFilterObject::LanguagePairFilterObject() {
  // Paired with the release in the destructor, so each living object counts once.
  CoAddRefServerProcess();
}

LanguagePairFilterObject::~LanguagePairFilterObject() {
  CoReleaseServerProcess();
}

HRESULT LanguagePairFilterObject::GetLanguagePairs(VARIANT* pairs) {
  if (pairs == nullptr) return E_POINTER;
  VariantInit(pairs);
  return GuardComCall({}, [&] {
    WStringVectorToBstrArray(OfferedPairs(), pairs);
    return S_OK;
  });
}

HRESULT LanguagePairFilterObject::GetLanguages(VARIANT* languages) {
  if (languages == nullptr) return E_POINTER;
  VariantInit(languages);
  return GuardComCall({}, [&] {
    std::vector<std::u16string> list;
    const auto add = [&list](std::u16string language) {
      if (std::find(list.begin(), list.end(), language) == list.end()) {
        list.push_back(std::move(language));
      }
    };
    for (const std::u16string& pair : OfferedPairs()) {
      // "English to Japanese" splits into "English" and "Japanese"; a text without the separator
      // adds nothing.
      const std::size_t to = pair.find(kTo);
      if (to == std::u16string::npos) continue;
      add(pair.substr(0, to));
      add(pair.substr(to + kTo.size()));
    }
    WStringVectorToBstrArray(list, languages);
    return S_OK;
  });
}

HRESULT LanguagePairFilterObject::StylesEnabled(LONG* enabled) {
  if (enabled == nullptr) return E_POINTER;
  *enabled = 1;
  return S_OK;
}

}  // namespace pellam::standins
