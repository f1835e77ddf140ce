/*
 * Answers whether an engine offers a named feature. A name in the table is settled by querying the
 * engine for the matching interface; any other name goes to the engine's IFeaturesSupported, which
 * the constructor looked up. The cache subclass puts a map in front of that same path.
 */
#include "framework/engines/features_supported_helper.h"

#include "platform/base/guid.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"

namespace pellam::framework {
namespace {

struct InterfaceFeature {
  std::u16string_view name;
  IID iid;
};

// Features an engine offers exactly when it answers the interface.
constexpr InterfaceFeature kInterfaceFeatures[] = {
    {u"SupportAlternateSentence", MakeGuid("33498245-BADD-4716-B4ED-47F525E36855")},
    {u"SupportAlternateWords", IAlternateWord3::kIid},
    {u"SupportPOSSetting", MakeGuid("1C241410-2CF2-4C10-B111-C96ED378AAD6")},
};

}  // namespace

IFeaturesSupportedHelper::IFeaturesSupportedHelper(ComPtr<IUnknown> engine)
    : engine_(std::move(engine)) {
  (void)engine_.As(&features_);
}

bool IFeaturesSupportedHelper::FeatureSupported(std::u16string_view name) {
  for (const InterfaceFeature& feature : kInterfaceFeatures) {
    // A name found in the table returns from inside the loop, so IFeaturesSupported is not
    // consulted for it, even when the query says no.
    if (feature.name != name) continue;
    ComPtr<IUnknown> answer;
    // Only the success of the query counts; `answer` merely holds the returned reference until the
    // function ends.
    return engine_ && SUCCEEDED(engine_->QueryInterface(
                          feature.iid, reinterpret_cast<void**>(answer.GetAddressOf())));
  }
  if (!features_) throw HresultException(E_NOINTERFACE);
  LONG supported = 0;
  ThrowIfFailed(features_->FeatureSupported(Bstr(name).Get(), &supported));
  return supported != 0;
}

bool IFeaturesSupportedHelperCache::FeatureSupported(std::u16string_view name) {
  if (const auto known = answers_.find(name); known != answers_.end()) return known->second;
  // The qualified call reaches the base version instead of recursing. If it raises, nothing is
  // stored and the next call asks the engine again; a false answer is stored like a true one.
  const bool supported = IFeaturesSupportedHelper::FeatureSupported(name);
  answers_.emplace(name, supported);
  return supported;
}

}  // namespace pellam::framework
