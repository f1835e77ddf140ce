// Paths as the suite's code meets them: written Windows-style (UTF-16, parts
// joined with backslashes) and naming files whose case the writer did not
// know, since Windows file names ignore case. Also the program's own file and
// folder, and creating a chain of folders.
//
// Stateless; any thread. Resolving ignoring case reads folders at the moment
// of the call: a file created or renamed later is not seen, and where several
// names differ only in case, the first in byte order is taken.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pellam {

// A path written Windows-style as a native one: backslashes become the
// platform's separator. Lone surrogates become U+FFFD.
std::filesystem::path NativePath(std::u16string_view windows_path);
// A native path as UTF-16 text for the suite's code.
std::u16string WidePath(const std::filesystem::path& path);

// The path of an existing file or folder whose parts may differ in case from
// the names on disk: each part that does not exist exactly is replaced by the
// name in its folder that equals it ignoring case (Unicode upper-casing per
// UTF-16 unit). Parts from the first one that matches nothing are kept as
// given, so the result also serves to create a new file in an existing folder.
std::filesystem::path ResolvePathIgnoringCase(const std::filesystem::path& path);

// The running program's file (through /proc/self/exe) and its folder.
std::filesystem::path ProgramPath();
std::filesystem::path ProgramFolder();

// Creates every missing folder along `folder`, each this user's alone (0700).
// True when all of them exist afterwards; false when one cannot be created
// or a part is not a folder.
bool CreateFolderChain(const std::filesystem::path& folder);

}  // namespace pellam
