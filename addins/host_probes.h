// The machine tests host detection rests on: whether a ProgID's server file
// exists, whether a ProgID maps to a class, whether the installed Office is
// the 2019 Click-to-Run release, whether the machine is 64-bit, the install
// path of an Adobe product, and the small path rules (join, exists) every
// registration step shares.
//
// Paths are narrow UTF-8 text; registry paths may use "\" or "/", and file
// names are found ignoring case as Windows file names are. Stateless; any
// thread. Every failure counts as absent: nothing is reported.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellam::addins {

// The server file of `progid`: HKCR "<progid>\CLSID", then that class's
// LocalServer32 (else InprocServer32), cut at its first "/" with trailing
// blanks dropped and surrounding quotes removed; only when the file exists.
std::optional<std::string> FindProgIdServer(std::string_view progid);
bool IsProgIdServerPresent(std::string_view progid);
// True when HKCR "<progid>\CLSID" names a class.
bool ProgIdHasClass(std::string_view progid);
// HKLM "Software\Microsoft\Office\ClickToRun" exists and its Configuration's
// "ProductReleaseIds" names a 2019 release.
bool IsClickToRun2019();
// The machine runs a 64-bit system (the 64-bit Office agent is asked only
// there).
bool Is64BitSystem();
// The default value of an HKLM key (an Adobe product's "InstallPath"), read
// as a 260-byte buffer would; nullopt when it does not read.
std::optional<std::string> ReadInstallPath(std::string_view key);

// `folder` + a separator unless it is empty or ends with one + `name`.
std::string JoinPath(std::string_view folder, std::string_view name);
// `folder` with a separator at its end unless empty or already there.
std::string WithSeparator(std::string folder);
// The file or folder exists, found ignoring case.
bool PathExists(std::string_view path);

}  // namespace pellam::addins
