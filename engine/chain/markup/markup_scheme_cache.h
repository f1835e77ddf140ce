// The process-wide cache of loaded markup schemes, so that a scheme is read
// once and then copied. Entries are keyed by location; a scheme file's entry
// carries the file's last-write time and is dropped when the time changes.
// A copy out of the cache shares the cached tables (see markup_tags.h).
//
// Threading: every operation takes the cache's one lock; any thread. Entries
// have no limit and no expiry: an entry lives until it is replaced or erased,
// or the process ends.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

using FileTime = std::filesystem::file_time_type;

// The last-write time of a file; throws FileNotFoundException carrying the
// path when the file's attributes cannot be read.
FileTime GetFileLastWriteTime(std::string_view path);

class MarkupSchemeCache {
 public:
  MarkupSchemeCache() = default;
  MarkupSchemeCache(const MarkupSchemeCache&) = delete;
  MarkupSchemeCache& operator=(const MarkupSchemeCache&) = delete;

  static MarkupSchemeCache& Instance();

  // On a hit, adds the cached tables to `scheme` (MarkupTags::CopyFrom) and
  // returns true. `time` is the file's current last-write time, or nullopt for
  // a built-in scheme; an entry stored with another time is erased: a miss.
  bool Lookup(std::string_view key, const std::optional<FileTime>& time, MarkupTags& scheme);
  // Keeps a copy of `scheme` under `key`, replacing any entry. `time` is the
  // file's last-write time taken before the file was read, so that a change
  // while reading makes the next Lookup miss.
  void Store(std::string_view key, const std::optional<FileTime>& time, const MarkupTags& scheme);
  void Erase(std::string_view key);

 private:
  struct Entry {
    std::optional<FileTime> time;
    std::unique_ptr<MarkupTags> tables;
  };

  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace pellam::chain
