// The switch an engine server is started with. The command line is scanned
// for "-" or "/"; the whole rest of the line after it is compared, ignoring
// case, with "UnregServer" and "RegServer", and the next "-" or "/" is tried
// when neither matches. So a switch counts only at the very end of the line:
// "-RegServer x" serves. Pure function; any thread.
#pragma once

#include <string_view>

namespace pellam {

enum class ServerMode { kServe, kRegister, kUnregister };

ServerMode ParseServerCommandLine(std::string_view command_line);

}  // namespace pellam
