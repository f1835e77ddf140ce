// Libraries loaded by their Windows name: "X.dll" is the shared library
// "libX.so" in the same folder, found ignoring case as Windows file names
// are. A name without a folder is looked for in the program's folder. Also
// the program's or a loaded library's own file name.
//
// Any thread. A library stays loaded while any handle to it is open (each
// LoadLibrary counts); its exports' addresses are valid only that long.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/base/win_error.h"
#include "platform/base/win_types.h"

struct ModuleTag;
using HMODULE = ModuleTag*;
using HINSTANCE = HMODULE;
using FARPROC = void (*)();

inline constexpr DWORD MAX_PATH = 260;

// Null with ERROR_MOD_NOT_FOUND when no such file exists, ERROR_BAD_EXE_FORMAT
// when it exists but cannot be loaded.
HMODULE LoadLibrary(LPCWSTR name);
BOOL FreeLibrary(HMODULE module);
// Null with ERROR_PROC_NOT_FOUND when the library has no such export.
FARPROC GetProcAddress(HMODULE module, const char* name);
// The full path of the program (module null) or of a loaded library into
// `buffer`, cut to `size` - 1 units and terminated. Returns the length
// written; `size` with ERROR_INSUFFICIENT_BUFFER when it was cut; 0 with
// ERROR_INVALID_HANDLE for an unknown module.
DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size);

namespace pellam {

// The file a Windows library name stands for (see above). The result need
// not exist.
std::filesystem::path SharedLibraryPath(const std::filesystem::path& dll_name);

class LibraryError : public std::runtime_error {
 public:
  LibraryError(DWORD error, const std::string& what) : std::runtime_error(what), error_(error) {}
  DWORD error() const { return error_; }

 private:
  DWORD error_;
};

// An owned loaded library.
class Library {
 public:
  // Throws LibraryError with the loader's message.
  explicit Library(const std::filesystem::path& dll_name);
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  ~Library();

  HMODULE handle() const { return module_; }
  // The export's address, or null when the library lacks it.
  void* Find(const char* name) const;
  // The export as a typed function pointer; throws LibraryError when missing.
  template <typename Fn>
  Fn Get(const char* name) const {
    void* address = Find(name);
    if (address == nullptr) {
      throw LibraryError(ERROR_PROC_NOT_FOUND, std::string("missing export ") + name);
    }
    return reinterpret_cast<Fn>(address);
  }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace pellam
