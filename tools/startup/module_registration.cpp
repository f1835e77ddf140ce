/*
 * Registering and unregistering are one sequence run with a flag, so both directions take the same
 * steps in the same order. Each step's HRESULT decides whether the next one runs, and the first
 * failure is what the caller gets. A command-line switch merely picks the direction and has the
 * result turned into an exit status.
 */
#include "tools/startup/module_registration.h"

#include <filesystem>
#include <utility>

#include "common/prefs/product_key.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/local_server.h"
#include "platform/fs/file_paths.h"
#include "platform/registry/registrar.h"
#include "platform/registry/type_library_keys.h"
#include "platform/text/utf.h"

namespace pellam::tools::startup {
namespace {

constexpr WORD kScriptResource = 101;
constexpr char16_t kProductJapanese[] = u"ペラム2020";

}  // namespace

ModuleRegistration::ModuleRegistration(ModuleClass module_class)
    : class_(std::move(module_class)) {}

std::optional<int> ModuleRegistration::HandleSwitch(int argc, char** argv) const {
  const RegistrationSwitch found = RegistrationSwitchOf(argc, argv);
  if (found == RegistrationSwitch::kNone) return std::nullopt;
  const HRESULT hr = found == RegistrationSwitch::kRegister ? Register() : Unregister();
  // Any success code counts as 0, S_FALSE included, because FAILED tests the sign alone.
  return FAILED(hr) ? ExitWithHresult(hr) : 0;
}

HRESULT ModuleRegistration::Register() const {
  return Run(true);
}

HRESULT ModuleRegistration::Unregister() const {
  return Run(false);
}

HRESULT ModuleRegistration::Run(bool do_register) const {
  return GuardComCall({}, [&] {
    // This check has to come before the replacement map, which dereferences the library for its
    // libid. Returning here means that no script has run yet.
    if (class_.library == nullptr) return E_UNEXPECTED;
    const std::filesystem::path program = ProgramPath();
    const std::pair<std::u16string, std::u16string> replacements[] = {
        {u"RegCompany", ToUtf16(kCompanyName)},
        {u"RegProduct", ToUtf16(kProductName)},
        {u"Product", ToUtf16(kEngineFamilyName)},
        {u"ProductJ", kProductJapanese},
        {u"ProductFullNameJ", kProductJapanese},
        {u"ClsID", GuidToU16String(class_.clsid)},
        {u"LibID", GuidToU16String(class_.library->libid)},
        {u"ProgID", class_.progid},
        {u"Module", ToUtf16(program.string())},
    };
    HRESULT hr = RunRegistrationScript(kScriptResource, replacements, do_register);
    if (SUCCEEDED(hr)) {
      hr = do_register ? RegisterTypeLibraryKeys(*class_.library, program)
                       : UnregisterTypeLibraryKeys(*class_.library);
    }
    // For a class that is not served, hr keeps the type library's result and no service file is
    // touched.
    if (SUCCEEDED(hr) && class_.served) {
      hr = do_register ? WriteProgramServiceFile(program) : RemoveProgramServiceFile(program);
    }
    return hr;
  });
}

}  // namespace pellam::tools::startup
