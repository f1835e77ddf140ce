/*
 * Turns commits in registry hives into signalled events. Add notes each hive's last log sequence
 * and lists the watches; the thread in Run gathers hives that may have changed, Check compares
 * their logs with the watches, and FireLocked signals and drops the matches. mutex_ guards the
 * watch list and is not held while a hive is read. Run keeps hive pointers after their watches are
 * gone, so a hive must outlive the thread.
 */
#include "platform/registry/change_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/registry/registry.h"
#include "platform/sys/event.h"

namespace pellam {
namespace {

// How often the data_version poll runs, for a writer that died between its
// commit and its write of the notify file.
constexpr int kPollMs = 1000;

// True for a strict descendant only. The separator test keeps "AB" from counting as below "A", and
// an empty ancestor is the hive's root, above every non-empty path.
bool Under(std::u16string_view path, std::u16string_view ancestor) {
  if (ancestor.empty()) return !path.empty();
  return path.size() > ancestor.size() && path.starts_with(ancestor) &&
         path[ancestor.size()] == u'\\';
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// The eventfd's count stays set until read, so the wake-up is not lost if the thread is not yet in
// poll. The join comes before the close because the thread still uses wake_fd_.
ChangeWatcher::~ChangeWatcher() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
    thread_.join();
  }
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void ChangeWatcher::Add(const void* owner, const std::vector<WatchedKey>& keys, bool subtree,
                        DWORD filter, ObjectRef event) {
  auto shared_event = std::make_shared<ObjectRef>(std::move(event));
  std::vector<Watch> added;
  for (const WatchedKey& key : keys) {
    // The start is taken before the watch is listed, so a change in between has a higher sequence
    // and is found in the log.
    std::int64_t start = key.hive->Read([](Hive::Ops& ops) { return ops.LastChange(); });
    added.push_back(Watch{0, owner, key.hive, key.path, start, subtree, filter, shared_event});
  }
  std::lock_guard lock(mutex_);
  for (Watch& w : added) {
    w.group = next_group_;
    watches_.push_back(std::move(w));
  }
  ++next_group_;
  // Tested under the lock, so that two first calls at once start one thread.
  if (!thread_.joinable()) {
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
  } else {
    std::uint64_t one = 1;  // the thread may need to watch another hive
    [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
  }
}

void ChangeWatcher::CloseOwner(const void* owner) {
  std::lock_guard lock(mutex_);
  std::vector<std::uint64_t> groups;
  for (const Watch& w : watches_) {
    if (w.owner == owner) groups.push_back(w.group);
  }
  FireLocked(groups);
}

void ChangeWatcher::FireLocked(const std::vector<std::uint64_t>& groups) {
  if (groups.empty()) return;
  std::set<std::uint64_t> fired;
  // A group of two keys is signalled at the first and both are erased, so its event fires once.
  std::erase_if(watches_, [&](const Watch& w) {
    if (std::find(groups.begin(), groups.end(), w.group) == groups.end()) return false;
    if (fired.insert(w.group).second) SignalEventObject(**w.event);
    return true;
  });
}

void ChangeWatcher::Check(Hive& hive) {
  // One read from the smallest start serves all watches: with starts 40 and 55, rows from 41 on
  // are read and the second watch skips those up to 55.
  std::int64_t from = INT64_MAX;
  {
    std::lock_guard lock(mutex_);
    for (const Watch& w : watches_) {
      if (w.hive == &hive) from = std::min(from, w.start);
    }
  }
  if (from == INT64_MAX) return;
  struct Log {
    std::int64_t first;
    std::int64_t last;
    std::vector<RegChange> changes;
  };
  Log log = hive.Read([&](Hive::Ops& ops) {
    return Log{ops.FirstChange(), ops.LastChange(), ops.ChangesSince(from)};
  });
  std::lock_guard lock(mutex_);
  std::vector<std::uint64_t> groups;
  for (const Watch& w : watches_) {
    // Dropped rows show as a gap: with a start of 40, a first row of 45 means 41 to 44 are gone,
    // while 41 means none is missing.
    if (w.hive != &hive || log.last <= w.start) continue;
    // Rows the watch has not seen were dropped from the log: assume they matter.
    bool fire = log.first > w.start + 1;
    for (const RegChange& c : log.changes) {
      if (fire) break;
      if (c.seq <= w.start) continue;
      // A deletion ignores the filter. Deleting "A" also fires a watch on "A\B", since only the
      // top of a deleted tree is logged.
      if (c.kind == kChangeDeleted) {
        fire = c.path == w.path || Under(w.path, c.path) || (w.subtree && Under(c.path, w.path));
      } else {
        fire =
            (c.kind & w.filter) != 0 && (c.path == w.path || (w.subtree && Under(c.path, w.path)));
      }
    }
    if (fire) groups.push_back(w.group);
  }
  FireLocked(groups);
}

void ChangeWatcher::Run() {
  Fd inotify(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  std::map<std::string, Hive*> notify_names;
  std::map<Hive*, std::int64_t> versions;
  auto hives = [&] {
    std::set<Hive*> result;
    std::lock_guard lock(mutex_);
    for (const Watch& w : watches_) result.insert(w.hive);
    return result;
  };
  for (;;) {
    for (Hive* hive : hives()) {
      // The folder is watched, and its events carry bare file names, so the map leads from name to
      // hive.
      if (notify_names.emplace(hive->notify_file().filename().string(), hive).second) {
        inotify_add_watch(inotify.get(), hive->notify_file().parent_path().c_str(),
                          IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE);
        versions[hive] = hive->DataVersion();
        // A change between the watch's start and this point is in the log.
        Check(*hive);
      }
    }
    pollfd fds[2] = {{inotify.get(), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    int n = ::poll(fds, 2, kPollMs);
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    std::set<Hive*> changed;
    // The count is read before the watches are listed, so an Add that comes later wakes the next
    // poll.
    if (n > 0 && (fds[1].revents & POLLIN)) {
      std::uint64_t count;
      [[maybe_unused]] auto r = ::read(wake_fd_, &count, sizeof count);
      // A watch was added: a change after its start may have woken this
      // thread before the watch was listed.
      changed = hives();
    }
    if (n > 0 && (fds[0].revents & POLLIN)) {
      alignas(inotify_event) char buffer[4096];
      ssize_t len;
      while ((len = ::read(inotify.get(), buffer, sizeof buffer)) > 0) {
        // Records vary in length: each is followed by ev->len bytes of padded name. The descriptor
        // is non-blocking, so the outer loop ends once nothing is left.
        for (char* p = buffer; p < buffer + len;) {
          auto* ev = reinterpret_cast<inotify_event*>(p);
          if (ev->len > 0) {
            auto it = notify_names.find(ev->name);
            if (it != notify_names.end()) changed.insert(it->second);
          }
          p += sizeof(inotify_event) + ev->len;
        }
      }
    }
    // data_version moves only for commits by other connections, so this catches other writers.
    if (n == 0) {
      for (auto& [hive, version] : versions) {
        std::int64_t now = hive->DataVersion();
        if (now != version) changed.insert(hive);
        version = now;
      }
    }
    for (Hive* hive : changed) Check(*hive);
  }
}

}  // namespace pellam
