// ModuleRegistration: the registration of a program that carries one class,
// as the start-up module, the tool launcher and the user-data tools do. The
// program's registration script (its resource REGISTRY 101) runs with the
// suite's replacement map (company, product and its Japanese names, the
// class, library and ProgID, the program's own path), then the type
// library is registered or removed; a served class also gets or loses the
// program's bus service file.
//
// The switches are whole arguments ("-RegServer", "/unregserver"), as every
// program of the suite reads them: an argument that merely contains one is
// no switch.
//
// Threading: main's thread. Not guaranteed: atomicity (a failed step leaves
// the steps before it done).
#pragma once

#include <optional>
#include <string>

#include "platform/base/guid.h"
#include "platform/base/hresult.h"
#include "platform/com/interface_descriptor.h"

namespace pellam::tools::startup {

struct ModuleClass {
  CLSID clsid;
  std::u16string progid;
  const TypeLibraryDescriptor* library = nullptr;
  // Started by the bus when a client asks for the class.
  bool served = false;
};

class ModuleRegistration {
 public:
  explicit ModuleRegistration(ModuleClass module_class);

  // With a registration switch: registers or unregisters and returns the
  // exit status (0, or 1 with the failing HRESULT on standard error).
  // Without one: nullopt.
  std::optional<int> HandleSwitch(int argc, char** argv) const;

  // The script, then the type library (then the service file); the first
  // failure.
  HRESULT Register() const;
  // The same steps undone; things already gone are no failure.
  HRESULT Unregister() const;

 private:
  HRESULT Run(bool do_register) const;

  ModuleClass class_;
};

}  // namespace pellam::tools::startup
