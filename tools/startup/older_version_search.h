// Which earlier version of the product a piece of user data comes from. The
// earlier versions' data folders are tested oldest first and the last one
// that holds the asked-for file wins, so the newest version that has the data
// is the one taken over. Every candidate is a base folder (the version's
// chosen "UserPathRoot", else the documents folder) and a fixed relative
// path; names are found ignoring case, as Windows file names are.
//
// Stateless; any thread. Not guaranteed: that the folder still holds the
// file when the caller opens it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace pellam::tools::startup {

// The wide list adds the earliest edition's folder; the dictionary and
// example-sentence browsers' data are searched with it, the rest narrow.
enum class SearchList { kNarrow, kWide };

// The folder `<candidate>/<sub>` of the newest earlier version in which
// `<sub>/<test_file>` exists (the folder itself for an empty test file).
// `first_run` adds the documents folder's copy of version 8, tested first.
// The multilingual 6.0 edition takes part only when the installation's
// "ProductType" is 3. None when no candidate has it, or when the base folder
// of a taking-part candidate cannot be determined.
std::optional<std::filesystem::path> FindOlderVersionData(bool first_run, SearchList list,
                                                          std::string_view sub,
                                                          std::string_view test_file);

// The path exists, its parts found ignoring case.
bool ExistsIgnoringCase(const std::filesystem::path& path);

}  // namespace pellam::tools::startup
