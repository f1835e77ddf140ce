/*
 * Tests write access by really opening the key, so the registry's own access check decides.
 */
#include "framework/app/machine_settings.h"

#include "common/prefs/product_key.h"
#include "platform/registry/reg_key.h"

namespace pellam::framework {

bool CanWriteMachineSettings() {
  return RegKey::Open(HKEY_LOCAL_MACHINE, kProductKey, KEY_WRITE).has_value();
}

}  // namespace pellam::framework
