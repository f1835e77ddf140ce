// ToolDesktop: what starting the suite's tools asks of the desktop, as
// functions a program fills (DefaultToolDesktop) and tests replace. Windows
// are X window ids (0: none). A program of the suite is found running by
// its bus name, as its own second start finds it; windows of other programs
// by their titles, where the desktop lets a program see them.
//
// Threading: the members are called on the launching thread only. Not
// guaranteed: that the desktop honours a request to bring a window forward.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pellam::tools::browser {

struct ToolDesktop {
  // True when the program named `program` (its file name) is running.
  std::function<bool(const std::string& program)> program_running;
  // A top-level window with exactly this title; 0 when there is none.
  std::function<std::uint32_t(const std::string& title)> window_by_title;
  // Restores the window when it is minimised and brings it forward.
  std::function<void(std::uint32_t window)> bring_forward;
  // Starts the program with `args`, without a shell; false when it cannot
  // be started.
  std::function<bool(const std::string& program, const std::vector<std::string>& args)>
      start_program;
  // Opens a file in the desktop's program for it; false when that fails.
  std::function<bool(const std::string& file)> open_file;
  // Waits between two looks for a window.
  std::function<void(std::chrono::milliseconds)> pause;
};

// Programs by their bus names, windows through the X server when there is
// one (none found, nothing brought forward otherwise), programs by
// Process::Start, files by xdg-open, pauses by sleeping.
ToolDesktop DefaultToolDesktop();

}  // namespace pellam::tools::browser
