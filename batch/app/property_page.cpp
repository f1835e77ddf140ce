/*
 * Loads a page once and moves check boxes to and from registry values, turning a refused write on
 * saving into an exception.
 */
#include "batch/app/property_page.h"

#include <QCheckBox>
#include <string>

#include "common/prefs/registry_interface.h"

namespace pellam::batch {

void PropertyPage::LoadOnce() {
  if (loaded_) return;
  // Set before loading, so a nested call returns at once.
  loaded_ = true;
  LoadValues();
  UpdateControls();
}

void PropertyPage::LoadCheckBox(RegistryInterface& prefs, const char* name, QCheckBox* box,
                                bool fallback) {
  // Relies on a failed read leaving the fallback in value.
  DWORD value = fallback ? 1 : 0;
  // A default that cannot be written now is still shown; OK writes it or says why not.
  if (!prefs.ReadDWORD(name, value)) (void)prefs.SetDWORD(name, value);
  box->setChecked(value != 0);
}

void PropertyPage::SaveCheckBox(RegistryInterface& prefs, const char* name, const QCheckBox* box) {
  const DWORD value = box->isChecked() ? 1 : 0;
  DWORD stored = 0;
  // A stored 5 shows as checked but differs from 1, so saving rewrites it as 1.
  if (prefs.ReadDWORD(name, stored) && stored == value) return;
  Check(prefs.SetDWORD(name, value), name);
}

void PropertyPage::Check(long status, const char* name) {
  if (status != ERROR_SUCCESS)
    throw SettingsNotStored(std::string(name) + ": error " + std::to_string(status));
}

}  // namespace pellam::batch
