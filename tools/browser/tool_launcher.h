// ToolLauncher: starts one of the suite's tools for a browser add-in, by the
// tool's ProgID:
//   "P21DictionaryBrowser.Application"    the translation helper looks the
//                                         command text up (its helper object
//                                         is made once and kept);
//   "P21TranslationAssistant.Application" the assistant, waited for (ten
//                                         looks, 100 ms apart), then handed
//                                         the text (command 0 translates,
//                                         1 looks up);
//   "P21ToolsCallCOM.ZDToolsCOM"          the tool command table's entry of
//                                         the command number (0 to 11);
//   any other                             the applet interfaces
//                                         (IPellamAppletInterface2, else
//                                         IPellamAppletInterface), else the
//                                         older applet interface, else its
//                                         server program with "/reuse" "/kw"
//                                         and the text as one argument.
// Only the suite's own tools start: a ProgID of the last kind must name a
// class whose server program lies in the suite's program folder, or an
// applet entry of the tool command table; any other is refused before
// anything is created.
//
// Threading: the information server's thread, under its lock; the waits
// block it. Not guaranteed: that a started tool's window comes to the front.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "interfaces/info_store.h"
#include "platform/com/com_ptr.h"
#include "tools/browser/tool_command_table.h"
#include "tools/browser/tool_desktop.h"

namespace pellam::tools::browser {

struct ToolRequest {
  std::u16string progid;
  LONG command = 0;
  std::u16string text;
  std::u16string pair;
  std::u16string style;
};

class ToolLauncher {
 public:
  // `suite_folder`: the folder of the suite's programs.
  ToolLauncher(ToolDesktop desktop, std::filesystem::path suite_folder);
  ToolLauncher(const ToolLauncher&) = delete;
  ToolLauncher& operator=(const ToolLauncher&) = delete;

  // True when the tool was started or handed the command.
  bool Kick(const ToolRequest& request);

  // True when `progid` may be started through the applet roads.
  bool IsSuiteApplet(std::u16string_view progid) const;

  // The registered server file of a ProgID (LocalServer32, else
  // InprocServer32), when that file exists.
  static std::optional<std::filesystem::path> FindServerFile(std::u16string_view progid);

 private:
  HRESULT LookUp(const ToolRequest& request);
  HRESULT StartAssistant(const ToolRequest& request);
  HRESULT CommandApplet(const ToolRequest& request);
  HRESULT CommandOldApplet(const ToolRequest& request);
  // Ten looks, 500 ms apart, for a window `ask` names; brings it forward.
  template <typename Ask>
  void BringForwardWhenShown(Ask ask);

  ToolDesktop desktop_;
  std::filesystem::path suite_folder_;
  ToolCommandTable table_;
  ComPtr<IXlateHelper8> helper_;
};

}  // namespace pellam::tools::browser
