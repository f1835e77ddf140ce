// The hand-off of old user dictionaries and translation memories, whose
// format changed, to the user-data converter: at a first run their paths are
// collected from the newest earlier version that has them and handed over in
// one call, `Command` 0 with the full paths joined by "|". The start-up
// module does not wait for the conversion. The converter is reached through
// `AppletStarter`, which tests replace.
//
// Threading: the calling thread, which must have entered a COM apartment for
// `ComServerStarter`. Not guaranteed: that the converter converts anything;
// a converter that is missing or fails is skipped, and the old files stay to
// be offered again at the next first run.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "tools/startup/first_run_report.h"

namespace pellam::tools::startup {

inline constexpr std::u16string_view kUserDataConverterProgId = u"P21UserDataConvert.Application";

// Starts an applet program through its applet interface.
class AppletStarter {
 public:
  virtual ~AppletStarter() = default;
  // True when the server of `progid` is installed; it is then the one that
  // `StartApplet` starts.
  virtual bool IsServerAvailable(std::u16string_view progid) = 0;
  // `Command` (command, text) of the available server; true when it took it.
  virtual bool StartApplet(LONG command, std::u16string_view text) = 0;
};

// The real starter: a server is installed when the program file that its
// class registers (LocalServer32, else InprocServer32; a quoted value loses
// its quotes, a value with arguments names no file) exists.
class ComServerStarter final : public AppletStarter {
 public:
  ComServerStarter() = default;
  ComServerStarter(const ComServerStarter&) = delete;
  ComServerStarter& operator=(const ComServerStarter&) = delete;

  bool IsServerAvailable(std::u16string_view progid) override;
  // Creates the object for `IPellamAppletInterface`, calls `Command` and then
  // `GetHwnd` (the program brings its own window forward; the answer is 0
  // here). False before a server was found available, or when a step fails.
  bool StartApplet(LONG command, std::u16string_view text) override;

 private:
  std::u16string progid_;
  bool available_ = false;
};

// Collects the example-browser user dictionary, the Japanese-English user
// dictionary and translation memory that the current user lacks, makes their
// target folders, and hands the list to the converter when it is installed.
// `done` lists the paths handed over (empty when nothing was started);
// `failures` what could not be handed.
FirstRunReport HandOffOldDictionaries(bool first_run, AppletStarter& starter);

}  // namespace pellam::tools::startup
