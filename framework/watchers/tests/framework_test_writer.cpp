// A second process for the watcher tests: writes one REG_SZ value into an
// engine's key under the shared translation-engine key and exits.
//   framework_test_writer <engine title> <value name> <text>
#include <string_view>

#include "common/prefs/registry_interface_on_key.h"
#include "common/prefs/translation_engine_prefs_file.h"
#include "platform/text/utf.h"

int main(int argc, char** argv) {
  if (argc != 4) return 1;
  try {
    pellam::TranslationEnginePrefsFile engines;
    auto key = pellam::RegKey::Create(engines.key(), pellam::ToUtf16(argv[1]));
    if (!key) return 2;
    pellam::RegistryInterfaceOnKey engine(std::move(*key));
    return engine.SetString(argv[2], argv[3]) == ERROR_SUCCESS ? 0 : 3;
  } catch (...) {
    return 4;
  }
}
