// The tool command table: machine-wide entries "Command_00", "Command_01",
// ... under "SOFTWARE\Halvorn_Corp\PellamV21\HNToolsCall", each naming a
// tool and how to start and find it ("FileInfo", "AppInfo", "AppType").
// Nothing in the suite writes it. ToolCommandTable runs one entry: an
// applet by its ProgID, or a program found running (by its name or its
// window title) and brought forward, else started.
//
// The information server knows twelve entries and, after starting a
// program, looks for its window; the tool launcher program knows twenty and
// returns once the program is started.
//
// Threading: one thread, a COM apartment. Not guaranteed: that a started
// program shows a window, or that the desktop brings it forward.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "tools/browser/tool_desktop.h"

namespace pellam::tools::browser {

enum class ToolAppType : DWORD {
  kApplet = 0,         // "FileInfo" is an applet's ProgID
  kNothing = 1,        // starts nothing
  kProgramByName = 2,  // "FileInfo" the program, "AppInfo" its name
  kProgramByTitle = 3  // "FileInfo" the program, "AppInfo" its window's title
};

struct ToolCommand {
  std::string file_info;
  std::string app_info;
  ToolAppType app_type = ToolAppType::kNothing;
};

// The entry of `number` among the first `entries`; nullopt when the number
// is outside them, the key is missing, a value is missing, of another type
// or too long for its 260-byte field, or the type is not one of the four.
std::optional<ToolCommand> ReadToolCommand(LONG number, LONG entries);

// The registry key of an entry, below HKEY_LOCAL_MACHINE: "SOFTWARE\...\HNToolsCall\Command_07".
std::u16string ToolCommandKey(LONG number);

class ToolCommandTable {
 public:
  struct Options {
    LONG entries = 12;
    // After starting a program, look for it (ten looks, 300 ms apart) and
    // bring it forward.
    bool look_for_started = true;
  };

  ToolCommandTable(ToolDesktop desktop, Options options);

  // Runs entry `number` with the command text and language pair; failures
  // are silent.
  void Run(LONG number, std::u16string_view text, std::u16string_view pair) const;

  // True when an applet entry of the table names `progid`.
  bool NamesApplet(std::u16string_view progid) const;

  // The titles a window of the companion tool may carry, older editions
  // first, for the table's title; the title alone for any other.
  static std::vector<std::string> TitlesFor(const std::string& title);

 private:
  void RunApplet(const ToolCommand& entry, std::u16string_view text,
                 std::u16string_view pair) const;
  void RunProgramByName(const ToolCommand& entry) const;
  void RunProgramByTitle(const ToolCommand& entry) const;

  ToolDesktop desktop_;
  Options options_;
};

}  // namespace pellam::tools::browser
