// The outside programs around the Office add-ins, played by one stand-in
// program whose role is the file name it is copied under (as the outside
// programs are separate files with these names):
//   "setup.exe" in "<App>2010/": the VSTO setup; installs the VSTO add-in
//     of <App> (HKCU "Software\Microsoft\Office\<App>\Addins" subkey
//     "P21<App>2010AddIn": "LoadBehavior" 3, "Manifest" the package beside
//     it).
//   "VSTOInstaller.exe" "/uninstall" <package>: removes the add-in the
//     package "P21<App>2010AddIn.vsto" names; the package must exist.
//   "Office64.exe" "-q"|"-i"|"-u" "-t<host>": the 64-bit agent; "-q"
//     answers 0 for the VSTO host entries 5-24 and 255 (-1) for others;
//     "-i" installs and "-u" uninstalls that entry's application's add-in.
//   a host's executable name ("WINWORD.EXE" and the like, ending ".EXE"):
//     runs until it is ended, for running-host detection.
//   any other name: an Office 2000-2003 COM add-in server registering
//     "<name>.Connect" with -RegServer and removing it with -UnregServer.
// Each role answers with its exit code: 0 done, 1 refused (bad arguments,
// missing package), 255 not handled (the agent's -1).
//
// One call per process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pellam::standins {

// Plays the role of `program` (the file it runs as) with `args`; the exit
// code.
int RunOfficeHelperRole(const std::filesystem::path& program, const std::vector<std::string>& args);

// The VSTO add-in key of an application ("Word", ...), below HKCU.
std::u16string VstoAddinKeyOf(std::u16string_view app);

}  // namespace pellam::standins
