// The machine's tool command table: one key per command under
// HKEY_LOCAL_MACHINE "SOFTWARE\Halvorn_Corp\PellamV21\HNToolsCall\<command>"
// with "FileInfo" (the program), "AppInfo" (how its window is known) and
// "AppType" (2: by its tag, 3: by its title). The style manager opens
// user dictionaries with "Command_07".
//
// RunToolCommand starts the command's program with the argument as one
// argument of its own: no command line is built or split, so no file name
// can change what is run. A new program's window is brought forward by the
// desktop; the call does not wait for it. Each call starts a new instance.
//
// Threading: any thread, one call at a time (the user-interface thread in
// the program). Not guaranteed: that the program runs long enough to show a
// window; nothing is reported when it cannot be started.
#pragma once

#include <string>
#include <string_view>

namespace pellam::styles {

struct ToolCommand {
  int type = -1;  // 2 or 3; -1 when the command does not exist
  std::string program;
  std::string window;
};

// The command's entry; type -1 when the key, a value or its type is
// missing, or a text holds 260 bytes or more with its terminating zero.
ToolCommand ReadToolCommand(std::u16string_view command);

// Starts the program of a command of type 2 or 3 with `argument`; true when
// it was started.
bool RunToolCommand(std::u16string_view command, const std::string& argument);

}  // namespace pellam::styles
