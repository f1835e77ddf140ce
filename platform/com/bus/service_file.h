// D-Bus service files that let the session bus start a server program on the
// first call to its name. The bus daemon watches its service folders and picks
// a new file up by itself.
//
// Threading: any thread; concurrent writers of one name leave one complete file.
// Not guaranteed: that the bus has re-read the folder when the call returns.
#pragma once

#include <filesystem>
#include <string>

namespace pellam::bus {

// Writes <name>.service with `Exec=<program> -Embedding`, atomically (temporary
// file, flush, rename). `program` must be absolute. Throws std::runtime_error.
void WriteServiceFile(const std::string& bus_name, const std::filesystem::path& program);

// Removes <name>.service; false when there was none.
bool RemoveServiceFile(const std::string& bus_name);

}  // namespace pellam::bus
