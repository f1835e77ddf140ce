/*
 * Reuses CommonPrefsFile's create-or-throw step for the engines' key, with the caller's choice of
 * access.
 */
#include "common/prefs/translation_engine_prefs_file.h"

#include "common/prefs/common_prefs_file.h"

namespace pellam {

TranslationEnginePrefsFile::TranslationEnginePrefsFile(REGSAM access)
    : RegistryInterfaceOnKey(CommonPrefsFile::CreateOrThrow(kTranslationEnginePrefsKey, access)) {}

}  // namespace pellam
