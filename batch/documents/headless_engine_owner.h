// HeadlessEngineOwner: the engine suite of a run without windows (the
// command-line tool, tests, benchmarks): the current pair and style are
// kept in the program's own preference file, no style is edited, and an
// alert goes to the function given (nowhere by default).
//
// The thread of the runs it serves. Not guaranteed: anything a window adds
// (choosers, the options editor).
#pragma once

#include <functional>
#include <memory>

#include "batch/documents/vantrel_pref_file.h"
#include "framework/choosers/translation_engine_suite_owner.h"

namespace pellam::batch {

class HeadlessEngineOwner final : public framework::TranslationEngineSuiteOwner {
 public:
  using AlertSink = std::function<void(const framework::AlertRequest&)>;
  explicit HeadlessEngineOwner(AlertSink on_alert = {}) : on_alert_(std::move(on_alert)) {}

  bool EditStylePreferences(std::string_view, const framework::EngineSpecification&,
                            IDispatch*) override {
    return false;
  }
  std::unique_ptr<RegistryInterface> CreatePrefFile() override {
    return std::make_unique<VantrelPrefFile>();
  }
  void CheckPreferences(IDispatch*) override {}

 protected:
  void ShowAlert(const framework::AlertRequest& alert) override {
    if (on_alert_) on_alert_(alert);
  }

 private:
  AlertSink on_alert_;
};

}  // namespace pellam::batch
