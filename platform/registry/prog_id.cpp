/*
 * Opens the class's ProgID subkey, reads its default value and returns a task-memory copy; *progid
 * stays null on failures after the argument check.
 */
#include "platform/registry/prog_id.h"

#include "platform/com/co_task_mem.h"
#include "platform/registry/reg_key.h"

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid) {
  if (progid == nullptr) return E_INVALIDARG;
  *progid = nullptr;
  auto key = pellam::RegKey::Open(HKEY_CLASSES_ROOT,
                                  u"CLSID\\" + pellam::GuidToU16String(clsid) + u"\\ProgID");
  auto text = key ? key->ReadString(u"") : std::nullopt;
  // An empty ProgID counts as unregistered.
  if (!text || text->empty()) return REGDB_E_CLASSNOTREG;
  *progid = pellam::TaskStringCopy(text->c_str(), text->size());
  return *progid != nullptr ? S_OK : E_OUTOFMEMORY;
}
