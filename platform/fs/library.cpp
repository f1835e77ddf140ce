/*
 * Offers Windows-style library calls on top of dlopen, dlsym and dlclose. Load turns the name into
 * a file, opens it and counts the handle in a mutex-guarded table; FreeLibrary takes one count off
 * again. GetProcAddress and GetModuleFileName consult that table before they pass a handle to the
 * loader. Library owns one counted handle, obtained through the same Load and given back through
 * FreeLibrary.
 */
#include "platform/fs/library.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "platform/base/last_error.h"
#include "platform/fs/file_paths.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;

// The handles LoadLibrary gave out and not yet freed, each with its count, so
// that an unknown handle fails instead of reaching the loader.
struct LoadedModules {
  std::mutex lock;
  // dlopen returns the same handle for a library that is already open, so a count is needed and
  // not just a set of handles.
  std::map<HMODULE, int> counts;
};

LoadedModules& Loaded() {
  static LoadedModules* modules = new LoadedModules;  // outlives every handle
  return *modules;
}

bool IsLoaded(HMODULE module) {
  auto& loaded = Loaded();
  std::lock_guard guard(loaded.lock);
  return loaded.counts.contains(module);
}

HMODULE Load(const fs::path& dll_name, std::string* message) {
  fs::path file = SharedLibraryPath(dll_name);
  std::error_code error;
  if (!fs::exists(file, error)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    *message = "no library " + file.string() + " for " + dll_name.string();
    return nullptr;
  }
  // RTLD_NOW makes a missing symbol fail the load here instead of at a later call; RTLD_LOCAL
  // keeps the exports from resolving symbols of libraries loaded afterwards.
  auto* module = static_cast<HMODULE>(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (module == nullptr) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    *message = ::dlerror();
    return nullptr;
  }
  auto& loaded = Loaded();
  std::lock_guard guard(loaded.lock);
  // A new handle's count starts at 0, so the first load makes it 1; after a second load, two
  // FreeLibrary calls are needed.
  ++loaded.counts[module];
  return module;
}

}  // namespace

fs::path SharedLibraryPath(const fs::path& dll_name) {
  fs::path folder = dll_name.has_parent_path() ? dll_name.parent_path() : ProgramFolder();
  fs::path file = dll_name.filename();
  std::u16string extension = ToUpper(ToUtf16(file.extension().string()));
  // "Foo.dll", "Foo.DLL" and "Foo" all become "libFoo.so", while a name with another extension,
  // such as "foo.so", is kept as given.
  if (extension.empty() || extension == u".DLL") {
    file = "lib" + file.stem().string() + ".so";
  }
  return ResolvePathIgnoringCase(folder / file);
}

Library::Library(const fs::path& dll_name) {
  std::string message;
  module_ = Load(dll_name, &message);
  // Load sets the last error before each null return, so GetLastError gives the reason for this
  // failure.
  if (module_ == nullptr) throw LibraryError(GetLastError(), message);
}

Library::Library(Library&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}

Library& Library::operator=(Library&& other) noexcept {
  // The library held before passes to `other` and is freed when that object is destroyed or takes
  // another.
  std::swap(module_, other.module_);
  return *this;
}

Library::~Library() {
  if (module_ != nullptr) FreeLibrary(module_);
}

void* Library::Find(const char* name) const {
  return ::dlsym(module_, name);
}

}  // namespace pellam

HMODULE LoadLibrary(LPCWSTR name) {
  if (name == nullptr || name[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string message;
  return pellam::Load(pellam::NativePath(name), &message);
}

BOOL FreeLibrary(HMODULE module) {
  auto& loaded = pellam::Loaded();
  {
    // The lock covers the table alone and ends before dlclose, which may run the library's own
    // cleanup code; if that code called back into these functions, it would deadlock on a mutex
    // still held.
    std::lock_guard guard(loaded.lock);
    auto it = loaded.counts.find(module);
    if (it == loaded.counts.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // The entry goes with its last count, so one FreeLibrary too many gets ERROR_INVALID_HANDLE.
    if (--it->second == 0) loaded.counts.erase(it);
  }
  ::dlclose(module);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!pellam::IsLoaded(module) || name == nullptr) {
    // When both arguments are bad, the null name decides the error.
    SetLastError(name == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* address = ::dlsym(module, name);
  if (address == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(address);
}

DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size) {
  std::u16string path;
  if (module == nullptr) {
    path = pellam::WidePath(pellam::ProgramPath());
  } else {
    link_map* map = nullptr;
    if (!pellam::IsLoaded(module) || ::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    path = pellam::ToUtf16(map->l_name);
  }
  // A zero size must be caught here, as `size - 1` below would wrap around to a huge count.
  if (size == 0 || buffer == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // For a path of 10 units, a size of 8 copies 7 plus the terminator and returns 8; a size of 11
  // copies all 10 and returns 10.
  auto length = static_cast<DWORD>(std::min<std::size_t>(path.size(), size - 1));
  std::copy_n(path.begin(), length, buffer);
  buffer[length] = 0;
  if (length < path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return length;
}
