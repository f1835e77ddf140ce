#include "common/server/engine_registration.h"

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

std::u16string Wide(std::string_view text) {
  return ToUtf16(text);
}

}  // namespace

EngineRegistration::EngineRegistration(const EngineProfile& profile, std::filesystem::path program)
    : profile_(profile), program_(std::move(program)) {}

std::vector<std::pair<std::u16string, std::u16string>> EngineRegistration::Replacements() const {
  const EnginePair& pair = profile_.pair;
  return {
      {u"Module", Wide(program_.string())},
      {u"RegCompany", std::u16string(kRegCompany)},
      {u"RegProduct", std::u16string(kRegProduct)},
      {u"Product", Wide(kEngineFamilyName)},
      {u"ProductJ", std::u16string(kProductJ)},
      {u"ProductFullNameJ", std::u16string(kProductJ)},
      {u"ClsID", GuidToU16String(pair.engine_clsid)},
      {u"ProgID", Wide(EngineProgId(pair))},
      {u"EngineVersion", Wide(pair.version)},
      {u"OptionsEditor", Wide(pair.preferences_editor)},
      {u"DictionaryBrowser", Wide(pair.dictionary_browser)},
      {u"UDEditor", Wide(pair.user_dictionary_editor)},
      {u"TMAEditor", Wide(pair.tma_editor)},
      {u"FuzzyEditor", u""},
      {u"USEFEditor", u""},
      {u"PreEditor", u""},
      {u"PostEditor", u""},
      {u"EngineTitle", Wide(kEngineFamilyName)},
      // The pair's own words, which the script of each program spelt out.
      {u"PairTag", Wide(pair.short_tag)},
      {u"SourceLanguage", Wide(pair.source_language)},
      {u"TargetLanguage", Wide(pair.target_language)},
  };
}

HRESULT EngineRegistration::RunScript(bool do_register) const {
  return RunRegistrationScript(kScriptResource, Replacements(), do_register);
}

HRESULT EngineRegistration::Register() const {
  const EnginePair& pair = profile_.pair;
  // ForceRemove keys are replaced whole: registering twice leaves one set.
  HRESULT hr = RunScript(true);
  if (SUCCEEDED(hr)) hr = RegisterClassCategories(pair.engine_clsid, kEngineCategories);
  if (SUCCEEDED(hr)) hr = RegisterTypeLibraryKeys(EngineTypeLibrary(pair), program_);
  if (SUCCEEDED(hr)) hr = WriteProgramServiceFile(program_);
  return hr;
}

HRESULT EngineRegistration::Unregister() const {
  const EnginePair& pair = profile_.pair;
  HRESULT hr = RunScript(false);
  if (SUCCEEDED(hr)) hr = UnregisterClassCategories(pair.engine_clsid, kEngineCategories);
  if (SUCCEEDED(hr)) hr = UnregisterTypeLibraryKeys(EngineTypeLibrary(pair));
  if (SUCCEEDED(hr)) hr = RemoveProgramServiceFile(program_);
  return hr;
}

}  // namespace pellam
