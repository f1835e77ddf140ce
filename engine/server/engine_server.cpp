#include "engine/server/engine_server.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/server/engine_class_factory.h"
#include "engine/server/engine_registration.h"
#include "engine/server/error_text_source.h"
#include "engine/server/server_command_line.h"
#include "engine/server/user_data_paths.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/local_server.h"
#include "platform/storage/storage.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;

// Whether `folder` holds `name` in any mix of case, as a Windows file name
// would be found.
bool HasFileIgnoringCase(const fs::path& folder, const std::string& name) {
  std::error_code error;
  if (fs::exists(folder / name, error)) return true;
  const std::u16string wanted = ToUtf16(name);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (EqualsIgnoreCase(ToUtf16(entry.path().filename().string()), wanted)) return true;
  }
  return false;
}

}  // namespace

void InstallDefaultExamples(const EngineProfile& profile) {
  if (profile.default_examples_file.empty() || profile.pair.user_data_folder.empty()) return;
  const std::string name(profile.default_examples_file);
  const std::string folder =
      GetUserDataFolder(std::string(profile.pair.user_data_folder) + "\\TMA");
  if (folder.empty() || HasFileIgnoringCase(folder, name)) return;
  // Copied under a temporary name and linked into place, so that the file
  // never appears half written and an existing one is never replaced.
  std::error_code error;
  const fs::path target = fs::path(folder) / name;
  const fs::path partial = fs::path(folder) / ("." + name + ".partial");
  if (fs::copy_file(ModuleFolderPathA(name), partial, fs::copy_options::overwrite_existing,
                    error)) {
    fs::create_hard_link(partial, target, error);
  }
  fs::remove(partial, error);
}

int RunEngineServer(int argc, char** argv, const EngineProfile& profile,
                    const EngineServices& services) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return ExitWithHresult(E_UNEXPECTED);

  const ServerMode mode = ParseServerCommandLine(command_line);
  if (mode != ServerMode::kServe) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const EngineRegistration registration(profile, program);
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
  InstallDefaultExamples(profile);
  LocalServerOptions options;
  options.classes.push_back(
      {{profile.pair.engine_clsid, ToUtf16(EngineProgId(profile.pair) + ".1"),
        ToUtf16(std::string(kEngineFamilyName) + " " + std::string(profile.pair.short_tag) +
                " TranslationEngine Class")},
       [&] {
         return ComPtr<IClassFactory>(MakeComObject<EngineClassFactory>(profile, services));
       }});
  // The switches were handled above; the transport only serves.
  char* serve_args[] = {argv[0], nullptr};
  const int status = RunLocalServer(1, serve_args, options);
  if (services.destroy_global_engines) services.destroy_global_engines();
  return status;
}

}  // namespace pellam::engine
