/*
 * Picks the server's start mode from its command line in one left-to-right scan.
 */
#include "common/server/server_command_line.h"

#include "platform/text/char_class.h"

namespace pellam {

ServerMode ParseServerCommandLine(std::string_view command_line) {
  for (std::size_t at = command_line.find_first_of("-/"); at != std::string_view::npos;
       at = command_line.find_first_of("-/", at + 1)) {
    // With a dash as the last character, `at + 1` equals the size, and substr returns an empty
    // view.
    const std::string_view rest = command_line.substr(at + 1);
    if (EqualsIgnoreAsciiCase(rest, "UnregServer")) return ServerMode::kUnregister;
    if (EqualsIgnoreAsciiCase(rest, "RegServer")) return ServerMode::kRegister;
  }
  return ServerMode::kServe;
}

}  // namespace pellam
