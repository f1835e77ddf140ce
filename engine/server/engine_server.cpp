#include "engine/server/engine_server.h"

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "common/paths/user_data_paths.h"
#include "common/server/engine_registration.h"
#include "common/server/server_command_line.h"
#include "engine/chain/markup/builtin_markup_schemes.h"
#include "engine/server/translation_engine.h"
#include "interfaces/error_text_source.h"
#include "platform/com/class_factory.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/local_server.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/file_paths.h"
#include "platform/fs/suite_paths.h"
#include "platform/storage/storage.h"
#include "platform/sys/handle.h"
#include "platform/sys/mutex.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace fs = std::filesystem;

void InstallDefaultExamples(const EngineProfile& profile) {
  const std::string name = profile.DefaultExamplesFile();
  const std::string sub = profile.ExampleFolder();
  if (name.empty() || sub.empty()) return;
  const std::string folder = GetUserDataFolder(sub);
  if (folder.empty()) return;
  // The file is later opened under another mix of case; a file of the name in
  // any case counts as present.
  const fs::path target = ResolvePathIgnoringCase(fs::path(folder) / name);
  try {
    CopyFileAtomically(ModuleFolderPathA(name), target, CopyMode::kFailIfExists);
  } catch (const std::system_error&) {
    // Present already, or no source: the start goes on without the copy.
  }
  MakePrivate(target);  // an earlier version copied it readable by others
}

int RunEngineServer(int argc, char** argv, const EngineProfile& profile,
                    const EngineServices& services) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  // Held for the life of the process so that other programs can see that the
  // server runs; it never keeps a second server from starting.
  const UniqueHandle running(CreateMutex(nullptr, TRUE, ToUtf16(profile.pair.program).c_str()));
  const fs::path program = ProgramPath();
  if (program.empty()) return ExitWithHresult(E_UNEXPECTED);

  const ServerMode mode = ParseServerCommandLine(command_line);
  if (mode != ServerMode::kServe) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const EngineRegistration registration(profile.pair, program);
    const HRESULT hr =
        mode == ServerMode::kRegister ? registration.Register() : registration.Unregister();
    CoUninitialize();
    return FAILED(hr) ? ExitWithHresult(hr) : 0;
  }

  RegisterEngineInterfaces();
  // Styles are saved into clients' streams and storages, and a report may
  // carry an error-text source: their calls cross processes too.
  RegisterStorageIdl();
  RegisterErrorTextSourceIdl();
  chain::SelectHtmlMarkupVariant(profile.markup_variant);
  if (services.configure_engines) services.configure_engines(profile);
  InstallDefaultExamples(profile);
  LocalServerOptions options;
  options.classes.push_back(
      {{profile.pair.engine_clsid, ToUtf16(EngineProgId(profile.pair) + ".1"),
        ToUtf16(std::string(kEngineFamilyName) + " " + std::string(profile.pair.short_tag) +
                " TranslationEngine Class")},
       [&] {
         return ComPtr<IClassFactory>(
             MakeClassFactory<TranslationEngine>(std::cref(profile), std::cref(services)));
       }});
  // The switches were handled above; the transport only serves.
  char* serve_args[] = {argv[0], nullptr};
  const int status = RunLocalServer(1, serve_args, options);
  if (services.destroy_global_engines) services.destroy_global_engines();
  return status;
}

}  // namespace pellam::engine
