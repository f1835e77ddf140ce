// pellam-script: runs an automation script from a file, or from standard
// input when no file (or "-") is given. Exit status 0 when every line ran; 1
// after printing the failing line's HRESULT and error description; 0 after
// printing the usage for --help or -h.
#include <fstream>
#include <iostream>
#include <sstream>

#include "interfaces/info_store.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/transport/class_registration.h"
#include "programs/pellam-script/script_interpreter.h"

namespace {

HRESULT CreateByProgId(const std::u16string& progid, IDispatch** object) {
  CLSID clsid{};
  if (HRESULT hr = CLSIDFromProgID(progid.c_str(), &clsid); FAILED(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch,
                          reinterpret_cast<void**>(object));
}

constexpr char kUsage[] =
    "usage: pellam-script [script-file | -]\n"
    "Runs an automation script from the file, or from standard input without one.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc > 2) {
    std::cerr << kUsage;
    return 2;
  }
  std::ifstream file;
  const bool from_file = argc == 2 && std::string(argv[1]) != "-";
  if (from_file) {
    file.open(argv[1]);
    if (!file) {
      std::cerr << "pellam-script: cannot open " << argv[1] << '\n';
      return 1;
    }
  }
  // The dual interfaces a script may ask for besides an object's IDispatch
  // (GetInterface) need their descriptors here.
  pellam::RegisterInfoStoreIdl();
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // The engines' interfaces, so that GetInterface reaches them in a server.
  pellam::RegisterEngineInterfaces();
  std::ostringstream errors;
  int status = 0;
  {
    pellam::script::ScriptInterpreter interpreter(CreateByProgId, std::cout);
    status = interpreter.Run(from_file ? static_cast<std::istream&>(file) : std::cin, errors);
  }
  CoUninitialize();
  std::cout.flush();
  if (status != 0) std::cerr << "pellam-script: " << errors.str();
  return status;
}
