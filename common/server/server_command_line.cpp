#include "common/server/server_command_line.h"

#include <algorithm>
#include <cctype>

namespace pellam {
namespace {

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

ServerMode ParseServerCommandLine(std::string_view command_line) {
  for (std::size_t at = command_line.find_first_of("-/"); at != std::string_view::npos;
       at = command_line.find_first_of("-/", at + 1)) {
    const std::string_view rest = command_line.substr(at + 1);
    if (EqualsAsciiNoCase(rest, "UnregServer")) return ServerMode::kUnregister;
    if (EqualsAsciiNoCase(rest, "RegServer")) return ServerMode::kRegister;
  }
  return ServerMode::kServe;
}

}  // namespace pellam
