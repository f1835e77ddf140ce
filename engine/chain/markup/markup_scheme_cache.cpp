/*
 * Keeps loaded schemes in a map under one mutex, where Lookup merges an entry into the caller's
 * table if the time stored with it still equals the time passed in.
 */
#include "engine/chain/markup/markup_scheme_cache.h"

#include "engine/chain/markup/file_exception.h"

namespace pellam::chain {

FileTime GetFileLastWriteTime(std::string_view path) {
  std::error_code error;
  const FileTime time = std::filesystem::last_write_time(std::filesystem::path(path), error);
  if (error) throw FileNotFoundException(path);
  return time;
}

MarkupSchemeCache& MarkupSchemeCache::Instance() {
  static MarkupSchemeCache cache;
  return cache;
}

bool MarkupSchemeCache::Lookup(std::string_view key, const std::optional<FileTime>& time,
                               MarkupTags& scheme) {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return false;
  // Two nullopts compare equal, so a built-in scheme's entry stays valid, while a file time never
  // equals nullopt.
  if (found->second.time != time) {
    entries_.erase(found);
    return false;
  }
  // Copied under the lock, since another thread could otherwise erase the entry meanwhile.
  scheme.CopyFrom(*found->second.tables);
  return true;
}

void MarkupSchemeCache::Store(std::string_view key, const std::optional<FileTime>& time,
                              const MarkupTags& scheme) {
  // Cloned before locking, which keeps the locked section short.
  Entry entry{time, scheme.Clone()};
  const std::lock_guard lock(mutex_);
  entries_.insert_or_assign(std::string(key), std::move(entry));
}

void MarkupSchemeCache::Erase(std::string_view key) {
  const std::lock_guard lock(mutex_);
  if (const auto found = entries_.find(key); found != entries_.end()) entries_.erase(found);
}

}  // namespace pellam::chain
