/*
 * Registers and unregisters the server as a chain of four steps: the script, the component
 * category, the type library keys and the service file. Both directions take the steps in the same
 * order, each running only while the result so far is a success. The script step is shared; a flag
 * gives its direction, and the replacement table is the same both ways.
 */
#include "composite/composite_server_registration.h"

#include "common/prefs/product_key.h"
#include "interfaces/composite_engine.h"
#include "platform/com/transport/class_registration.h"
#include "platform/registry/component_categories.h"
#include "platform/registry/registrar.h"
#include "platform/registry/type_library_keys.h"
#include "platform/text/utf.h"

namespace pellam::composite {
namespace {

constexpr GUID kSafeForInitializing = MakeGuid("7DD95802-9882-11CF-9FA9-00AA006C42C4");
constexpr WORD kScriptResource = 100;

}  // namespace

CompositeServerRegistration::CompositeServerRegistration(std::filesystem::path program)
    : program_(std::move(program)) {}

// Since removal uses this table too, a changed ClsID or ProgID would make Unregister work on other
// names than an earlier Register wrote.
std::vector<std::pair<std::u16string, std::u16string>> CompositeServerRegistration::Replacements()
    const {
  return {
      {u"Module", ToUtf16(program_.string())},
      {u"RegCompany", ToUtf16(kCompanyName)},
      {u"RegProduct", ToUtf16(kProductName)},
      {u"Product", u"Pellam2020"},
      {u"EngineTitle", u"Pellam2020"},
      {u"ClsID", GuidToU16String(CLSID_CompositeEngineLocator)},
      {u"ProgID", u"P21CompositeTranslationEngine.CompositeEngineLocator"},
      {u"EngineVersion", u"21.0"},
  };
}

HRESULT CompositeServerRegistration::RunScript(bool do_register) const {
  return RunRegistrationScript(kScriptResource, Replacements(), do_register);
}

HRESULT CompositeServerRegistration::Register() const {
  HRESULT hr = RunScript(true);
  if (SUCCEEDED(hr))
    hr = RegisterClassCategories(CLSID_CompositeEngineLocator, {&kSafeForInitializing, 1});
  if (SUCCEEDED(hr))
    hr = RegisterTypeLibraryKeys(HNCompositeTranslationEngineLibDescriptor(), program_);
  if (SUCCEEDED(hr)) hr = WriteProgramServiceFile(program_);
  return hr;
}

HRESULT CompositeServerRegistration::Unregister() const {
  // A failure here skips the three removals that follow, so the category, type library keys and
  // service file stay registered.
  HRESULT hr = RunScript(false);
  if (SUCCEEDED(hr))
    hr = UnregisterClassCategories(CLSID_CompositeEngineLocator, {&kSafeForInitializing, 1});
  if (SUCCEEDED(hr)) hr = UnregisterTypeLibraryKeys(HNCompositeTranslationEngineLibDescriptor());
  if (SUCCEEDED(hr)) hr = RemoveProgramServiceFile(program_);
  return hr;
}

}  // namespace pellam::composite
