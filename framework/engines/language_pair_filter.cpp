/*
 * Creates or wraps the language-pair filter object and reads its lists. Both filter interfaces are
 * queried at construction, and AskList picks the one to call, preferring the second, then converts
 * the returned variant to strings. Failures along the way surface as exceptions.
 */
#include "framework/engines/language_pair_filter.h"

#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"

namespace pellam::framework {

LanguagePairFilter LanguagePairFilter::Create() {
  CLSID clsid;
  ThrowIfFailed(CLSIDFromProgID(u"P21FilterLanguages.FilterLanguagePair", &clsid));
  ComPtr<IUnknown> object;
  // Creation asks for the first interface, so a component that answers only the second fails here,
  // although the constructor would accept such an object.
  ThrowIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC | CLSCTX_LOCAL_SERVER,
                                 IID_ILanguagePairFilter,
                                 reinterpret_cast<void**>(object.GetAddressOf())));
  return LanguagePairFilter(std::move(object));
}

LanguagePairFilter::LanguagePairFilter(ComPtr<IUnknown> object) : object_(std::move(object)) {
  // Either interface may be missing; GetLanguagePairs reports it.
  (void)object_.As(&first_);
  (void)object_.As(&second_);
}

// `call` is instantiated for both interface types, so callers pass a generic lambda and any method
// used in it must exist on both.
template <typename Call>
std::vector<std::u16string> LanguagePairFilter::AskList(Call call) const {
  Variant list;
  // The choice depends on which interface is present, not on how the call goes: a failure on the
  // second raises and is not retried on the first.
  if (second_) {
    ThrowIfFailed(call(*second_, list.Receive()));
  } else if (first_) {
    ThrowIfFailed(call(*first_, list.Receive()));
  } else {
    throw HresultException(E_NOINTERFACE);
  }
  return VariantToWStringVector(*list);
}

std::vector<std::u16string> LanguagePairFilter::GetLanguagePairs() const {
  return AskList([](auto& filter, VARIANT* out) { return filter.GetLanguagePairs(out); });
}

std::vector<std::u16string> LanguagePairFilter::GetLanguages() const {
  return AskList([](auto& filter, VARIANT* out) { return filter.GetLanguages(out); });
}

bool LanguagePairFilter::StylesEnabled() const {
  if (!second_) throw HresultException(E_NOINTERFACE);
  LONG enabled = 0;
  ThrowIfFailed(second_->StylesEnabled(&enabled));
  // Any non-zero LONG counts as enabled, not just 1.
  return enabled != 0;
}

}  // namespace pellam::framework
