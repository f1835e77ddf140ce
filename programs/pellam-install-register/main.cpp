// pellam-install-register: registers the installation it belongs to for the
// current user (every server program, the bus service files, the product's
// machine-wide values), or with --unregister takes that back.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "programs/pellam-install-register/suite_installation.h"

namespace {

constexpr char kUsage[] =
    "usage: pellam-install-register [--unregister]\n"
    "Registers this Pellam installation for the current user: its server programs,\n"
    "their bus service files and the product's registry values. Run it once per user\n"
    "after installing; --unregister removes all of it again (before uninstalling).\n";

}  // namespace

// Nothing is changed until the whole command line has been read, so an unknown argument after
// --unregister ends with status 2 and the registration untouched. Failures of the work itself end
// with status 1.
int main(int argc, char** argv) {
  bool unregister = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--unregister") != 0) {
      std::fprintf(stderr, "pellam-install-register: unknown argument %s\n%s", argv[i], kUsage);
      return 2;
    }
    unregister = true;
  }
  std::error_code error;
  // The folder comes from the running binary, not from argv[0] or the working directory: run as
  // /opt/lib/pellam/pellam-install-register, it handles /opt/lib/pellam. An error here is raised
  // inside the try, so it is reported like the others.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  try {
    if (error) throw pellam::InstallationError("cannot find this program's folder");
    const pellam::SuiteInstallation installation(program.parent_path());
    if (!unregister) {
      installation.Register();
      std::printf("Registered %zu programs of %s\n", installation.programs().size(),
                  installation.folder().c_str());
      return 0;
    }
    // Warnings go to stderr but leave the exit status at 0; only an exception, such as the refusal
    // to touch another installation, gives 1.
    for (const std::string& warning : installation.Unregister()) {
      std::fprintf(stderr, "pellam-install-register: %s\n", warning.c_str());
    }
    std::printf("Unregistered %s\n", installation.folder().c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pellam-install-register: %s\n", e.what());
    return 1;
  }
}
