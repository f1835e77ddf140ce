// Test helper: loads a stand-in library by its "X.dll" name from a folder of
// the build tree with dlopen, and finds its exports by name.
//
// Only the tests use this; programs load libraries through the platform's own
// loader. One object per loaded library; the library stays loaded while the
// object lives. Not thread-safe.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace pellam::standins::testing {

class SdkLibrary {
 public:
  // "X.dll" in `folder` is the file "libX.so" there. Throws std::runtime_error
  // with the loader's message when it cannot be loaded.
  SdkLibrary(const std::filesystem::path& folder, const std::string& dll_name);
  ~SdkLibrary();
  SdkLibrary(const SdkLibrary&) = delete;
  SdkLibrary& operator=(const SdkLibrary&) = delete;

  // The export's address, or null when the library lacks it.
  void* Find(const char* name) const;

  // The export as a typed function pointer; throws when it is missing.
  template <typename Fn>
  Fn Get(const char* name) const {
    void* address = Find(name);
    if (address == nullptr) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<Fn>(address);
  }

 private:
  void* handle_ = nullptr;
};

// The folders the build tree gives the libraries, beside the programs.
std::filesystem::path ProgramFolder();

// A fresh empty folder under the sandbox's temporary folder.
std::filesystem::path FreshFolder(const std::string& name);

}  // namespace pellam::standins::testing
