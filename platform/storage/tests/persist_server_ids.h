// Names of the persistence tests' local server, shared by the server and the
// tests that start it.
#pragma once

namespace pellam::persist_server {

inline constexpr char16_t kProgId[] = u"Pellam.StorageTestRecord";
inline constexpr char kProgram[] = "storage_persist_server";

}  // namespace pellam::persist_server
