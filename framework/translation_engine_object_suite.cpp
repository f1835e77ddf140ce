/*
 * Keeps a translation engine and its preferences together, starting the engine from its
 * specification only when it is first asked for. GetEngine does the work: it obtains whichever
 * object is absent, puts the preferences into the engine and, if any step fails, lets go of both.
 * GetPreferences relies on it when no preferences are held.
 */
#include "framework/translation_engine_object_suite.h"

#include <utility>

#include "framework/app_exceptions.h"
#include "interfaces/translation_engine.h"
#include "platform/base/hresult_exception.h"

namespace pellam {

namespace {

ComPtr<ITranslationEngine3> EngineInterface(const ComPtr<IDispatch>& engine) {
  ComPtr<ITranslationEngine3> typed;
  ThrowIfFailed(engine.As(&typed));
  return typed;
}

}  // namespace

TranslationEngineObjectSuite::TranslationEngineObjectSuite(EngineSpecification specification)
    : specification_(std::move(specification)) {}

TranslationEngineObjectSuite::TranslationEngineObjectSuite(ComPtr<IDispatch> engine,
                                                           ComPtr<IDispatch> preferences,
                                                           ComPtr<IDispatch> specification)
    : engine_(std::move(engine)), preferences_(std::move(preferences)) {
  if (!specification && engine_) {
    ComPtr<ITranslationEngine3> typed;
    // A failure here is tolerated: the suite still holds the given engine, only without a
    // specification taken from it.
    if (SUCCEEDED(engine_.As(&typed))) {
      (void)typed->get_TranslationEngineSpecification(specification.GetAddressOf());
    }
  }
  if (specification) specification_ = EngineSpecification(std::move(specification));
}

ComPtr<IDispatch> TranslationEngineObjectSuite::GetEngine() {
  if (HasEngineObjects()) return engine_;
  try {
    if (!engine_) {
      // Preferences held without an engine are dropped, so the newly started engine is given its
      // own defaults further down.
      preferences_.reset();
      engine_ = specification_.GetRemoteTranslationEngine();
      if (!engine_) throw TranslationEngineCreationErrorCannotBeStarted(-1);
    }
    const ComPtr<ITranslationEngine3> typed = EngineInterface(engine_);
    if (!preferences_) {
      ThrowIfFailed(typed->GetDefaultPreferences(preferences_.GetAddressOf()));
      if (!preferences_) throw TranslationPreferencesCreationErrorCannotBeStarted();
    }
    ThrowIfFailed(typed->put_Preferences(preferences_.Get()));
  } catch (...) {
    // Without this, a failure after the engine started would leave a half-prepared pair behind; a
    // later call starts afresh from the specification.
    ResetEngineObjects();
    throw;
  }
  return engine_;
}

ComPtr<IDispatch> TranslationEngineObjectSuite::GetPreferences() {
  if (!preferences_) (void)GetEngine();
  return preferences_;
}

void TranslationEngineObjectSuite::ResetEngineObjects() {
  preferences_.reset();
  engine_.reset();
}

}  // namespace pellam
