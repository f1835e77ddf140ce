// The preinstalled-style initialisers: the installer's INI files beside the
// style manager describe the preinstalled styles of three engine families,
// and these turn them into the user's stored styles (record, display name)
// when the family's are not in place:
//   English and Japanese ("TranslationStyleManager.ini"): whenever the
//     user's "TDPack" differs from the installed one; names in the section
//     named by the pack, dictionaries in "<pack>_Dictionary_EJ" / "_JE"
//     (keys Dict<n>_<m>); the user's "TDPack" follows only when both
//     engines were done with at least one style.
//   Japanese and Chinese ("TranslationStyleManagerJxC.ini"): once, until the
//     J to Ct engine's "Name" key exists; names in "Styles", dictionaries in
//     "Style<nn>" (keys <code>_<m>), each list ending with the engine's
//     default example-sentence file.
//   English and European ("TranslationStyleManagerVelder.ini"): once per
//     pair (ExF, ExG, ExI, ExP, ExS), until its English-to-European engine's
//     "Name" key exists.
// The n-th name is stored under the id "" (n = 1) or "%02d" of n - 1, from
// the engine's default preferences with the INI's dictionaries merged in.
// A record already stored under that id is replaced only when it is still
// the one an initialiser wrote (its fingerprint is kept in the engine's
// "Preinstalled" key): a style the user changed is kept as it is. An INI
// file that names no style is a failure: nothing is recorded as done.
// Nothing is shown; every failure ends its family quietly.
//
// Threading: the style manager's user-interface thread, inside its applet
// call; engines are created and released during the call.
#pragma once

#include <filesystem>

namespace pellam::styles {

// The three families in order, with the INI files of `ini_folder`.
void RunStyleInitialisers(const std::filesystem::path& ini_folder) noexcept;

}  // namespace pellam::styles
