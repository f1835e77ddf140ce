/*
 * Watches a folder tree with one inotify descriptor and a thread that turns batches of events into
 * messages to the owner. The constructor sets up the watches before it starts the thread, which
 * then blocks in poll until events arrive or the eventfd tells it to stop. The watch thread and a
 * resuming owner both read events through ReadBatch, so reading_ guards the descriptor's queue and
 * the folder list.
 */
#include "framework/watchers/folder_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

namespace fs = std::filesystem;

// Changes to a file's contents are not among these, so writing to an existing file is not told.
constexpr std::uint32_t kEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// The extension of a name's last element, from its last dot, upper-cased;
// "." for a name without one.
std::u16string ExtensionOf(std::u16string_view name) {
  // The folder part goes first so that its dots do not count: "a.b/c" gives ".", while "x.tar.gz"
  // gives ".GZ".
  const std::size_t slash = name.rfind(u'/');
  if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return u".";
  return ToUpper(name.substr(dot));
}

}  // namespace

FolderWatcher::FolderWatcher(const fs::path& folder, DWORD owner_thread, UINT message,
                             std::vector<std::u16string> extensions)
    : owner_thread_(owner_thread),
      message_(message),
      extensions_(std::move(extensions)),
      inotify_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // ExtensionOf returns upper case, so converting the list once makes a plain comparison ignore
  // case.
  for (std::u16string& extension : extensions_) extension = ToUpper(extension);
  // The tree is watched before the thread exists: folders_ needs no lock yet, and changes made
  // meanwhile wait in the queue.
  if (!inotify_ || !wake_ || !AddTree(folder)) {
    failed_ = true;
    return;
  }
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    failed_ = true;
  }
}

FolderWatcher::~FolderWatcher() {
  // There is no thread to wake or join when the constructor failed.
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    // The eventfd counter cannot overflow from one write; the thread wakes.
    [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
    thread_.join();
  }
}

bool FolderWatcher::AddTree(const fs::path& folder) {
  // The watch is added before the folder is listed, so a subfolder made in between is found by the
  // listing or reported as an event. IN_ONLYDIR refuses anything that is not a folder.
  const int watch = inotify_add_watch(inotify_.get(), folder.c_str(), kEvents | IN_ONLYDIR);
  if (watch < 0) return false;
  // The first call is for the root, so only its watch number is kept here.
  if (root_watch_ < 0) root_watch_ = watch;
  folders_.emplace_back(watch, folder);
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // Links are not followed, which keeps the walk inside the tree and out of cycles. A subfolder
    // that cannot be watched does not fail the whole.
    if (it->is_directory(error) && !it->is_symlink(error)) AddTree(it->path());
  }
  return true;
}

bool FolderWatcher::Matches(std::u16string_view name) const {
  const std::u16string extension = ExtensionOf(name);
  return std::find(extensions_.begin(), extensions_.end(), extension) != extensions_.end();
}

void FolderWatcher::Post() const {
  // The message carries no details, so the owner has to look at the folder itself to learn what
  // changed.
  PostThreadMessage(owner_thread_, message_, 0, 0);
}

void FolderWatcher::Fail() {
  // Set before posting, so that an owner handling the message already finds failed() true.
  failed_ = true;
  Post();
}

void FolderWatcher::SetPaused(bool paused) {
  if (paused || !thread_.joinable()) {
    paused_ = paused;
    return;
  }
  // The events of changes made so far are queued already: read them here,
  // under the lock the watch thread reads with, before the watch resumes.
  const std::lock_guard lock(reading_);
  bool matched = false, root_gone = false;
  while (ReadBatch(matched, root_gone)) {
  }
  // What was matched is dropped, but the loss of the root is still reported, since the events read
  // here are gone from the queue.
  if (root_gone) Fail();
  paused_ = false;
}

bool FolderWatcher::ReadBatch(bool& matched, bool& root_gone) {
  // Each reading thread has its own buffer, kept off its stack and aligned for the event records.
  alignas(inotify_event) static thread_local char buffer[65536];
  const ssize_t size = ::read(inotify_.get(), buffer, sizeof buffer);
  if (size <= 0) return false;
  for (ssize_t at = 0; at < size;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
    // Records vary in length: the header is followed by len bytes of name, so the step is taken
    // from the record itself.
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    if (event->mask & IN_Q_OVERFLOW) {
      matched = true;  // changes were lost; any of them may have matched
      continue;
    }
    if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) && event->wd == root_watch_) {
      root_gone = true;
      continue;
    }
    // The kernel has ended this watch, so its entry goes too and its number no longer leads to a
    // path.
    if (event->mask & IN_IGNORED) {
      std::erase_if(folders_, [&](const auto& f) { return f.first == event->wd; });
      continue;
    }
    // Events about a watched folder itself carry no name to match.
    if (event->len == 0) continue;
    const std::u16string name = ToUtf16(event->name);
    // inotify does not watch subfolders by itself, so a folder created in or moved into the tree
    // gets its own watches.
    if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
      const auto folder = std::find_if(folders_.begin(), folders_.end(),
                                       [&](const auto& f) { return f.first == event->wd; });
      if (folder != folders_.end()) {
        const fs::path added = folder->second / event->name;
        AddTree(added);
        // Files made in the new folder before its watch began are looked for.
        std::error_code error;
        for (fs::recursive_directory_iterator it(added, error), end; !error && it != end;
             it.increment(error)) {
          matched = matched || Matches(ToUtf16(it->path().filename().string()));
        }
      }
    }
    matched = matched || Matches(name);
  }
  return true;
}

void FolderWatcher::Run() {
  for (;;) {
    pollfd fds[] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    // Stopping is checked before the events, so destruction does not wait for a backlog to be
    // read.
    if (fds[1].revents != 0) return;
    bool matched = false, root_gone = false;
    {
      const std::lock_guard lock(reading_);
      errno = 0;
      // SetPaused may empty the queue between poll and the lock; the read then gives EAGAIN, which
      // is no failure. errno is cleared first so that an old value is not taken for one.
      if (!ReadBatch(matched, root_gone) && errno != 0 && errno != EINTR && errno != EAGAIN) {
        return Fail();
      }
      // Checked under the lock: resuming clears paused_ under it too, so a batch read while paused
      // cannot be posted afterwards.
      if (matched && !paused_) Post();
    }
    if (root_gone) return Fail();
  }
}

}  // namespace pellam::framework
