/*
 * Writes and removes the service file that lets the session bus start a program by name. Both
 * public functions get their path from FileOf, so a name it refuses throws before the disk is
 * touched. Writing fills a temporary file beside the target and renames it over the old one.
 */
#include "platform/com/bus/service_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/fs/suite_paths.h"

namespace pellam::bus {
namespace {

// A slash could lead out of the services folder, and a leading dot would make a hidden file.
std::filesystem::path FileOf(const std::string& bus_name) {
  if (bus_name.empty() || bus_name.find('/') != std::string::npos || bus_name[0] == '.') {
    throw std::runtime_error("invalid bus name for a service file: " + bus_name);
  }
  return DBusServicesFolder() / (bus_name + ".service");
}

// The Exec line is split on spaces by the bus daemon; quote the path.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

void WriteServiceFile(const std::string& bus_name, const std::filesystem::path& program) {
  if (!program.is_absolute()) throw std::runtime_error("service program must be absolute");
  const std::filesystem::path target = FileOf(bus_name);
  CreatePrivateFolders(target.parent_path());
  const std::string text =
      "[D-BUS Service]\nName=" + bus_name + "\nExec=" + Quoted(program.string()) + " -Embedding\n";
  std::string temp = target.string() + ".XXXXXX";
  // mkstemp replaces the X's in temp itself, so the later rename and unlink use the real name.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw std::runtime_error("cannot create " + temp + ": " + std::strerror(errno));
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // A failed write skips the rename, leaving an earlier file intact.
  if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
    // Saved first because unlink may overwrite errno.
    int error = errno;
    ::unlink(temp.c_str());
    throw std::runtime_error("cannot write " + target.string() + ": " + std::strerror(error));
  }
}

bool RemoveServiceFile(const std::string& bus_name) {
  return std::filesystem::remove(FileOf(bus_name));
}

}  // namespace pellam::bus
