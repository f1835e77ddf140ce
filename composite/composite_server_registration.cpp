#include "composite/composite_server_registration.h"

#include <cstdio>

#include "common/server/engine_profile.h"
#include "interfaces/composite_engine.h"
#include "platform/com/bus/service_file.h"
#include "platform/com/transport/class_registration.h"
#include "platform/fs/resources.h"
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

std::vector<std::pair<std::u16string, std::u16string>> CompositeServerRegistration::Replacements()
    const {
  return {
      {u"Module", ToUtf16(program_.string())},
      {u"RegCompany", std::u16string(kRegCompany)},
      {u"RegProduct", std::u16string(kRegProduct)},
      {u"Product", u"Pellam2020"},
      {u"EngineTitle", u"Pellam2020"},
      {u"ClsID", GuidToU16String(CLSID_CompositeEngineLocator)},
      {u"ProgID", u"P21CompositeTranslationEngine.CompositeEngineLocator"},
      {u"EngineVersion", u"21.0"},
  };
}

HRESULT CompositeServerRegistration::RunScript(bool do_register) const {
  const auto bytes = FindResourceBytes(u"REGISTRY", kScriptResource);
  if (!bytes) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
  const std::u16string script =
      ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  Registrar registrar;
  for (const auto& [name, value] : Replacements()) registrar.AddReplacement(name, value);
  const HRESULT hr = do_register ? registrar.Register(script) : registrar.Unregister(script);
  if (FAILED(hr) && !registrar.error().empty()) {
    std::fprintf(stderr, "registration script: %s\n", registrar.error().c_str());
  }
  return hr;
}

HRESULT CompositeServerRegistration::Register() const {
  HRESULT hr = RunScript(true);
  if (SUCCEEDED(hr))
    hr = RegisterClassCategories(CLSID_CompositeEngineLocator, {&kSafeForInitializing, 1});
  if (SUCCEEDED(hr))
    hr = RegisterTypeLibraryKeys(HNCompositeTranslationEngineLibDescriptor(), program_);
  if (SUCCEEDED(hr)) {
    try {
      bus::WriteServiceFile(BusNameForProgram(program_), program_);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      hr = E_ACCESSDENIED;
    }
  }
  return hr;
}

HRESULT CompositeServerRegistration::Unregister() const {
  HRESULT hr = RunScript(false);
  if (SUCCEEDED(hr))
    hr = UnregisterClassCategories(CLSID_CompositeEngineLocator, {&kSafeForInitializing, 1});
  if (SUCCEEDED(hr)) hr = UnregisterTypeLibraryKeys(HNCompositeTranslationEngineLibDescriptor());
  if (SUCCEEDED(hr)) bus::RemoveServiceFile(BusNameForProgram(program_));
  return hr;
}

}  // namespace pellam::composite
