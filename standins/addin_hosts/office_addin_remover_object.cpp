/*
 * Removes an add-in's registration for the current user and leaves a record of the request. The
 * four public methods differ only in the application name they pass to one shared function, and
 * the registry holds the only state. Each object also holds a reference on the server process from
 * construction to destruction.
 */
#include "standins/addin_hosts/office_addin_remover_object.h"

#include <string>

#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/registry/reg_key.h"

namespace pellam::standins {
namespace {

HRESULT Remove(std::u16string_view app, LONG wait, BSTR progid) {
  const std::u16string name(BstrView(progid));
  if (name.empty()) return E_INVALIDARG;
  const std::u16string office = u"Software\\Microsoft\\Office\\" + std::u16string(app);
  // Opened, not created, so a missing Addins key stays missing. The deletion's result is dropped:
  // S_OK means the record was written, not that an add-in was found.
  if (auto addins = RegKey::Open(HKEY_CURRENT_USER, office + u"\\Addins", KEY_ALL_ACCESS)) {
    (void)addins->DeleteTree(name);
  }
  auto record = RegKey::Create(HKEY_CURRENT_USER, office + u"\\AddinsRemoved");
  if (!record) return E_FAIL;
  // A repeated call for the same name overwrites its value; a wait of -1 is stored as 0xFFFFFFFF.
  return record->WriteDword(name, static_cast<DWORD>(wait)) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

}  // namespace

OfficeAddinRemoverObject::OfficeAddinRemoverObject() {
  CoAddRefServerProcess();
}

OfficeAddinRemoverObject::~OfficeAddinRemoverObject() {
  CoReleaseServerProcess();
}

HRESULT OfficeAddinRemoverObject::DelWordAddin(LONG wait, BSTR progid) {
  return Remove(u"Word", wait, progid);
}

HRESULT OfficeAddinRemoverObject::DelExcelAddin(LONG wait, BSTR progid) {
  return Remove(u"Excel", wait, progid);
}

HRESULT OfficeAddinRemoverObject::DelOutlookAddin(LONG wait, BSTR progid) {
  return Remove(u"Outlook", wait, progid);
}

HRESULT OfficeAddinRemoverObject::DelPowerPointAddin(LONG wait, BSTR progid) {
  return Remove(u"PowerPoint", wait, progid);
}

}  // namespace pellam::standins
