// Whether an engine object offers a named feature: three features are
// answered by the interfaces the object answers, any other by the engine's
// own IFeaturesSupported. IFeaturesSupportedHelperCache remembers each
// answer, so the engine is asked once per name.
// Threading: one thread at a time per object. Not guaranteed: fresh answers
// from the cache when the engine changes its mind.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"

namespace pellam::framework {

class IFeaturesSupportedHelper {
 public:
  IFeaturesSupportedHelper() = default;
  explicit IFeaturesSupportedHelper(ComPtr<IUnknown> engine);
  virtual ~IFeaturesSupportedHelper() = default;

  // Names compare exactly. "SupportAlternateSentence",
  // "SupportAlternateWords" and "SupportPOSSetting" are false without an
  // engine or when the query fails; any other name raises HresultException:
  // E_NOINTERFACE without the engine's IFeaturesSupported, else the call's
  // failure.
  virtual bool FeatureSupported(std::u16string_view name);

 private:
  ComPtr<IUnknown> engine_;
  ComPtr<IFeaturesSupported> features_;
};

class IFeaturesSupportedHelperCache final : public IFeaturesSupportedHelper {
 public:
  using IFeaturesSupportedHelper::IFeaturesSupportedHelper;
  explicit IFeaturesSupportedHelperCache(const IFeaturesSupportedHelper& helper)
      : IFeaturesSupportedHelper(helper) {}

  // The remembered answer, else the engine's, remembered when it is one.
  bool FeatureSupported(std::u16string_view name) override;

 private:
  std::map<std::u16string, bool, std::less<>> answers_;
};

}  // namespace pellam::framework
