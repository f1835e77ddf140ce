/*
 * Answers questions about installed programs by reading the registry and then checking the disk. A
 * COM lookup goes from a ProgID to its class, from the class to its server command line, and from
 * that to a bare path that must exist. A miss at any step ends the lookup with nullopt or false,
 * so callers cannot tell an unreadable key from a missing one. Nothing is cached here.
 */
#include "addins/host_probes.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/com/transport/class_registration.h"
#include "platform/fs/file_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

// A value a 260-byte ANSI buffer holds, with its terminator.
constexpr std::size_t kPathBuffer = 260;

// The size is counted in UTF-8 bytes after conversion: 259 bytes pass, while 260 leave no room for
// the terminator and count as unreadable rather than being shortened.
std::optional<std::string> ReadDefault(HKEY root, const std::string& key) {
  auto opened = RegKey::Open(root, ToUtf16(key));
  if (!opened) return std::nullopt;
  auto value = opened->ReadString(u"");
  if (!value) return std::nullopt;
  std::string text = ToUtf8(*value);
  if (text.size() + 1 > kPathBuffer) return std::nullopt;
  return text;
}

bool EndsWithSeparator(std::string_view path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

}  // namespace

std::optional<std::string> FindProgIdServer(std::string_view progid) {
  auto clsid = ReadDefault(HKEY_CLASSES_ROOT, std::string(progid) + "\\CLSID");
  if (!clsid) return std::nullopt;
  auto server = ReadDefault(HKEY_CLASSES_ROOT, "CLSID\\" + *clsid + "\\LocalServer32");
  // InprocServer32 is tried only when LocalServer32 does not read, not when the file it names is
  // missing.
  if (!server) server = ReadDefault(HKEY_CLASSES_ROOT, "CLSID\\" + *clsid + "\\InprocServer32");
  if (!server) return std::nullopt;
  // Native paths start with "/": a switch is what follows a blank and a
  // "/" or "-"; a quoted path ends at its closing quote.
  std::string path = *server;
  if (path.size() > 1 && path.front() == '"') {
    path = path.substr(1, path.find('"', 1) - 1);
  } else {
    // In "/opt/a.exe -Embedding" the " -" is at 10 and there is no " /", so min picks 10 and
    // leaves "/opt/a.exe"; with neither switch it stays npos and the whole text is kept.
    path = path.substr(0, std::min(path.find(" /"), path.find(" -")));
    while (!path.empty() && path.back() == ' ') path.pop_back();
  }
  if (!PathExists(path)) return std::nullopt;
  return path;
}

bool IsProgIdServerPresent(std::string_view progid) {
  return FindProgIdServer(progid).has_value();
}

bool ProgIdHasClass(std::string_view progid) {
  if (progid.empty()) return false;
  CLSID clsid{};
  return SUCCEEDED(CLSIDFromProgID(ToUtf16(progid).c_str(), &clsid));
}

bool IsClickToRun2019() {
  if (!RegKey::Open(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Office\\ClickToRun")) return false;
  auto configuration =
      RegKey::Open(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Office\\ClickToRun\\Configuration");
  if (!configuration) return false;
  auto ids = configuration->ReadString(u"ProductReleaseIds");
  if (!ids) return false;
  const std::string text = ToUtf8(*ids);
  // An id list of 260 bytes or more counts as not 2019, even if it names that release.
  return text.size() + 1 <= kPathBuffer && text.find("2019") != std::string::npos;
}

bool Is64BitSystem() {
  utsname name{};
  if (::uname(&name) != 0) return false;
  return std::strcmp(name.machine, "x86_64") == 0 || std::strcmp(name.machine, "aarch64") == 0;
}

std::optional<std::string> ReadInstallPath(std::string_view key) {
  return ReadDefault(HKEY_LOCAL_MACHINE, std::string(key));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return WithSeparator(std::string(folder)) + std::string(name);
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && !EndsWithSeparator(folder)) folder += '/';
  return folder;
}

bool PathExists(std::string_view path) {
  if (path.empty()) return false;
  // With an error_code, a file system error in exists reads as absent instead of throwing.
  std::error_code error;
  return std::filesystem::exists(ResolvePathIgnoringCase(NativePath(ToUtf16(path))), error);
}

}  // namespace pellam::addins
