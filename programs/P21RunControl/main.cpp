// The start-up module, "P21RunControl.RunControl": registered like the
// suite's other programs ("-RegServer", "-UnregServer", whole arguments),
// its class never served. The log-on road it runs at every other start is
// not there yet: such a start ends at once.
#include "interfaces/run_control.h"
#include "tools/startup/module_registration.h"

int main(int argc, char** argv) {
  using namespace pellam;
  RegisterRunControlIdl();
  const tools::startup::ModuleRegistration registration(
      {CLSID_RunControl, u"P21RunControl.RunControl", &PELLAMRUNCONTROLLibDescriptor(), false});
  if (auto status = registration.HandleSwitch(argc, argv)) return *status;
  return 0;
}
