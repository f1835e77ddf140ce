#include "platform/registry/import_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pellam {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "import-";
constexpr std::string_view kSuffix = ".journal";
constexpr std::string_view kTempPrefix = ".import-";

[[noreturn]] void Fail(const char* doing, const fs::path& path) {
  throw std::system_error(errno, std::generic_category(),
                          std::string("cannot ") + doing + " " + path.string());
}

void SyncFolder(const fs::path& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
}

bool ReadAll(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

ImportJournal ImportJournal::Begin(const fs::path& folder, std::string_view text) {
  // Written under a temporary name and locked before it takes its own name,
  // so that no other process ever sees it unlocked or half-written.
  std::string temp;
  UniqueFd fd;
  for (;;) {
    temp = (folder / (std::string(kTempPrefix) + "XXXXXX")).string();
    fd.reset(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd || ::flock(fd.get(), LOCK_EX) != 0) Fail("create an import journal in", folder);
    // Another process may have taken it for a dead writer's before the lock.
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && st.st_nlink > 0) break;
  }
  const std::string random = temp.substr(temp.size() - 6);
  const fs::path path = folder / (std::string(kPrefix) + random + std::string(kSuffix));
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd.get()) == 0 && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    ::unlink(temp.c_str());
    errno = error;
    Fail("write the import journal", path);
  }
  SyncFolder(folder);
  return ImportJournal(path, std::move(fd), std::string(text), false);
}

std::vector<ImportJournal> ImportJournal::Interrupted(const fs::path& folder) {
  std::vector<ImportJournal> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const bool unnamed = name.starts_with(kTempPrefix);
    if (!unnamed && (!name.starts_with(kPrefix) || !name.ends_with(kSuffix))) continue;
    UniqueFd fd(::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // Locked: its import is still running in another process.
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // One whose writer died before it was whole: that import changed nothing.
    if (unnamed) {
      ::unlink(entry.path().c_str());
      continue;
    }
    struct stat st {};
    // Unlinked while this process waited for it: that import finished.
    if (::fstat(fd.get(), &st) != 0 || st.st_nlink == 0) continue;
    std::string text;
    if (!ReadAll(fd.get(), text)) continue;
    found.push_back(ImportJournal(entry.path(), std::move(fd), std::move(text), true));
  }
  return found;
}

ImportJournal::~ImportJournal() {
  if (fd_ && !keep_) Finish();
}

void ImportJournal::Finish() {
  if (!fd_) return;
  ::unlink(path_.c_str());
  SyncFolder(path_.parent_path());
  fd_.reset();
}

}  // namespace pellam
