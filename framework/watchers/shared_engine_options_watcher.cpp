/*
 * Opens the watch on the translation-engine key and turns its news into thread messages.
 */
#include "framework/watchers/shared_engine_options_watcher.h"

#include "common/prefs/translation_engine_prefs_file.h"

namespace pellam::framework {

RegistryKeyWatcher SharedEngineOptionsWatcher::MakeWatcher() {
  TranslationEnginePrefsFile created;  // the key exists before it is watched
  return RegistryKeyWatcher(this, HKEY_CURRENT_USER, std::u16string(kTranslationEnginePrefsKey),
                            true, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET);
}

void SharedEngineOptionsWatcher::WakeOwner() {
  // Read once, so the test and the post use the same id; zero means no owner is set.
  const DWORD thread = owner_thread_;
  if (thread != 0) PostThreadMessage(thread, kIdleKickMessage, 0, 0);
}

}  // namespace pellam::framework
