#include "common/server/engine_registration.h"

#include "common/prefs/product_key.h"
#include "platform/com/transport/class_registration.h"
#include "platform/registry/component_categories.h"
#include "platform/registry/registrar.h"
#include "platform/registry/type_library_keys.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// The categories every engine class implements: safe for scripting and safe
// for initialisation.
constexpr GUID kEngineCategories[] = {
    MakeGuid("7DD95801-9882-11CF-9FA9-00AA006C42C4"),
    MakeGuid("7DD95802-9882-11CF-9FA9-00AA006C42C4"),
};

// The registration script every engine server carries.
constexpr WORD kScriptResource = 100;

// The product's Japanese name, as the registration script spells it.
constexpr std::u16string_view kProductJ = u"ペラム2020";

std::u16string Wide(std::string_view text) {
  return ToUtf16(text);
}

}  // namespace

EngineRegistration::EngineRegistration(const EnginePair& pair, std::filesystem::path program)
    : pair_(pair), program_(std::move(program)) {}

std::vector<std::pair<std::u16string, std::u16string>> EngineRegistration::Replacements() const {
  return {
      {u"Module", Wide(program_.string())},
      {u"RegCompany", Wide(kCompanyName)},
      {u"RegProduct", Wide(kProductName)},
      {u"Product", Wide(kEngineFamilyName)},
      {u"ProductJ", std::u16string(kProductJ)},
      {u"ProductFullNameJ", std::u16string(kProductJ)},
      {u"ClsID", GuidToU16String(pair_.engine_clsid)},
      {u"ProgID", Wide(EngineProgId(pair_))},
      {u"EngineVersion", Wide(pair_.version)},
      {u"OptionsEditor", Wide(pair_.preferences_editor)},
      {u"DictionaryBrowser", Wide(pair_.dictionary_browser)},
      {u"UDEditor", Wide(pair_.user_dictionary_editor)},
      {u"TMAEditor", Wide(pair_.tma_editor)},
      {u"FuzzyEditor", u""},
      {u"USEFEditor", u""},
      {u"PreEditor", u""},
      {u"PostEditor", u""},
      {u"EngineTitle", Wide(kEngineFamilyName)},
      // The pair's own words, which the script of each program spelt out.
      {u"PairTag", Wide(pair_.short_tag)},
      {u"SourceLanguage", Wide(pair_.source_language)},
      {u"TargetLanguage", Wide(pair_.target_language)},
  };
}

HRESULT EngineRegistration::RunScript(bool do_register) const {
  return RunRegistrationScript(kScriptResource, Replacements(), do_register);
}

HRESULT EngineRegistration::Register() const {
  // ForceRemove keys are replaced whole: registering twice leaves one set.
  HRESULT hr = RunScript(true);
  if (SUCCEEDED(hr)) hr = RegisterClassCategories(pair_.engine_clsid, kEngineCategories);
  if (SUCCEEDED(hr)) hr = RegisterTypeLibraryKeys(EngineTypeLibrary(pair_), program_);
  if (SUCCEEDED(hr)) hr = WriteProgramServiceFile(program_);
  return hr;
}

HRESULT EngineRegistration::Unregister() const {
  HRESULT hr = RunScript(false);
  if (SUCCEEDED(hr)) hr = UnregisterClassCategories(pair_.engine_clsid, kEngineCategories);
  if (SUCCEEDED(hr)) hr = UnregisterTypeLibraryKeys(EngineTypeLibrary(pair_));
  if (SUCCEEDED(hr)) hr = RemoveProgramServiceFile(program_);
  return hr;
}

}  // namespace pellam
