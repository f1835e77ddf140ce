#include "composite/composite_server.h"

#include <string>

#include "common/server/server_command_line.h"
#include "composite/composite_server_registration.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/co_runtime.h"
#include "platform/fs/file_paths.h"
#include "platform/storage/storage.h"

namespace pellam::composite {

int RunCompositeServer(int argc, char** argv, std::vector<LocalServerClass> classes) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  const ServerMode mode = ParseServerCommandLine(command_line);
  if (mode != ServerMode::kServe) {
    const std::filesystem::path program = ProgramPath();
    if (program.empty()) return ExitWithHresult(E_UNEXPECTED);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const CompositeServerRegistration registration(program);
    const HRESULT hr =
        mode == ServerMode::kRegister ? registration.Register() : registration.Unregister();
    CoUninitialize();
    return FAILED(hr) ? ExitWithHresult(hr) : 0;
  }
  RegisterEngineInterfaces();
  // Styles are saved into and loaded from clients' streams and storages,
  // and the legs' parts pass on to the engine servers: those calls cross
  // processes too.
  RegisterStorageIdl();
  LocalServerOptions options;
  options.classes = std::move(classes);
  // The switches were handled above; the transport only serves.
  char* serve_args[] = {argv[0], nullptr};
  return RunLocalServer(1, serve_args, options);
}

}  // namespace pellam::composite
