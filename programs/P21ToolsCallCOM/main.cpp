// The tool launcher, "P21ToolsCallCOM.ZDToolsCOM": runs entries of the tool
// command table. "-RegServer" / "-UnregServer" register or remove its class
// (whole arguments). Started by the bus ("-Embedding" or "-Automation") it
// serves its class until five seconds after the last object goes; started
// with the name of a table entry ("-Command_07", any case, whole argument;
// the last one counts) it runs that entry with an empty text and pair and
// ends. Any other start does nothing.
#include <cstdio>
#include <optional>
#include <string>

#include "interfaces/applet.h"
#include "interfaces/tools_call.h"
#include "platform/com/class_factory.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/local_server.h"
#include "tools/browser/tool_desktop.h"
#include "tools/browser/tools_call_object.h"
#include "tools/startup/module_registration.h"

namespace {

using namespace pellam;
using tools::browser::ToolsCallObject;

constexpr std::chrono::seconds kLinger{5};

// The number of the last "-Command_NN" argument naming one of the entries.
std::optional<LONG> CommandOf(int argc, char** argv) {
  std::optional<LONG> found;
  for (int i = 1; i < argc; ++i) {
    for (LONG number = 0; number < ToolsCallObject::kEntries; ++number) {
      char name[16];
      std::snprintf(name, sizeof name, "Command_%02d", static_cast<int>(number));
      if (IsWholeSwitch(argv[i], name)) found = number;
    }
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAppletIdl();
  RegisterToolsCallIdl();
  const tools::startup::ModuleRegistration registration(
      {CLSID_HNToolsCOM, u"P21ToolsCallCOM.ZDToolsCOM", &HNTollsCallLibDescriptor(), true});
  if (auto status = registration.HandleSwitch(argc, argv)) return *status;
  if (HasWholeSwitch(argc, argv, "Embedding") || HasWholeSwitch(argc, argv, "Automation")) {
    LocalServerOptions options;
    options.linger = kLinger;
    options.classes.push_back(
        {{CLSID_HNToolsCOM, u"P21ToolsCallCOM.ZDToolsCOM", u"Pellam2020 HNToolsCOM Class"}, [] {
           return ComPtr<IClassFactory>(
               MakeClassFactory<ToolsCallObject>(tools::browser::DefaultToolDesktop()));
         }});
    return RunLocalServer(argc, argv, options);
  }
  const std::optional<LONG> command = CommandOf(argc, argv);
  if (!command) return 0;
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  {
    const ComPtr<ToolsCallObject> launcher =
        MakeComObject<ToolsCallObject>(tools::browser::DefaultToolDesktop());
    (void)launcher->Command(*command, nullptr, nullptr);
  }
  CoUninitialize();
  return 0;
}
