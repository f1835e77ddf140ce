// ToolsCallObject: the tool launcher program's class, "P21ToolsCallCOM.ZDToolsCOM".
// Its Command runs the tool command table's entry of the command number
// (0 to 19; any other starts nothing) with the text and language pair, and
// answers S_OK whatever happened; a program the entry starts is not looked
// for afterwards. The program has no window: GetHwnd answers 0. Quit is not
// offered. Error information is offered for IHNToolsCOM only.
//
// Threading: any thread of the multithreaded apartment; commands run one at
// a time. Every object keeps its server process running while it lives.
#pragma once

#include "interfaces/tools_call.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "tools/browser/tool_command_table.h"

namespace pellam::tools::browser {

class ToolsCallObject final : public ComObject<ToolsCallObject, DispatchImpl<IHNToolsCOM>,
                                               SupportErrorInfoFor<IHNToolsCOM>> {
 public:
  static constexpr LONG kEntries = 20;

  explicit ToolsCallObject(ToolDesktop desktop);
  ~ToolsCallObject() override;

  // The table the program runs, for the object and its command line alike.
  static ToolCommandTable::Options TableOptions() { return {kEntries, false}; }

  HRESULT Command(LONG command, BSTR text, BSTR pair) override;
  HRESULT GetHwnd(LONG* hwnd) override;
  HRESULT Quit(LONG*) override { return E_NOTIMPL; }

 private:
  const ToolCommandTable table_;
};

}  // namespace pellam::tools::browser
