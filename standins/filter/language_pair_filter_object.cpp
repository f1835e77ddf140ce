#include "standins/filter/language_pair_filter_object.h"

#include <algorithm>

#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"

namespace pellam::standins {
namespace {

constexpr std::u16string_view kDefaultPair = u"English to Japanese";

}  // namespace

LanguagePairFilterObject::LanguagePairFilterObject() {
  CoAddRefServerProcess();
}

LanguagePairFilterObject::~LanguagePairFilterObject() {
  CoReleaseServerProcess();
}

HRESULT LanguagePairFilterObject::GetLanguagePairs(VARIANT* pairs) {
  if (pairs == nullptr) return E_POINTER;
  VariantInit(pairs);
  return GuardComCall({}, [&] {
    CLSID clsid;
    ThrowIfFailed(CLSIDFromProgID(u"P21TranslationEngineLocator.Locator", &clsid));
    ComPtr<ITranslationEngineLocator> locator;
    ThrowIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC | CLSCTX_LOCAL_SERVER,
                                   IID_ITranslationEngineLocator,
                                   reinterpret_cast<void**>(locator.GetAddressOf())));
    Variant answer;
    ThrowIfFailed(locator->GetLanguagePairs(1, answer.Receive()));
    std::vector<std::u16string> list = VariantToWStringVector(*answer);
    if (const auto home = std::find(list.begin(), list.end(), kDefaultPair); home != list.end()) {
      std::rotate(list.begin(), home, home + 1);
    }
    SafeArray array = SafeArray::Vector(VT_BSTR, static_cast<ULONG>(list.size()));
    for (LONG i = 0; i < static_cast<LONG>(list.size()); ++i) {
      Bstr text(list[static_cast<std::size_t>(i)]);
      ThrowIfFailed(SafeArrayPutElement(array.Get(), &i, text.Get()));
    }
    pairs->vt = VT_ARRAY | VT_BSTR;
    pairs->parray = array.Detach();
    return S_OK;
  });
}

}  // namespace pellam::standins
