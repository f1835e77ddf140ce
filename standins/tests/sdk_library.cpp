/*
 * Loads a shared object by its dll name and looks up exports through the one handle that the
 * constructor obtains and the destructor releases.
 */
#include "standins/tests/sdk_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

namespace pellam::standins::testing {

SdkLibrary::SdkLibrary(const std::filesystem::path& folder, const std::string& dll_name) {
  std::string stem = dll_name.substr(0, dll_name.rfind('.'));
  std::filesystem::path file = folder / ("lib" + stem + ".so");
  // RTLD_NOW makes unresolved symbols fail here instead of at a first call; RTLD_LOCAL keeps
  // libraries exporting the same names apart.
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(::dlerror());
}

SdkLibrary::~SdkLibrary() {
  ::dlclose(handle_);
}

void* SdkLibrary::Find(const char* name) const {
  return ::dlsym(handle_, name);
}

std::filesystem::path ProgramFolder() {
  return PELLAM_BIN_DIR;
}

std::filesystem::path FreshFolder(const std::string& name) {
  static std::atomic<int> counter{0};
  auto folder = std::filesystem::temp_directory_path() /
                (name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++));
  // Clears leftovers of an earlier process that had the same id.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace pellam::standins::testing
