// PageCacheStore: pages that other programs hand the proxy to serve later
// (the browser then asks for the name the store gave). Kept in memory under
// a fresh GUID key, with a limit on the total size (UTF-16 units of key,
// text, charset and URL) and least-recently-used eviction; a page larger
// than the limit empties the store and is kept alone.
// Names: "P21WebTrans|" + key + "|" + the URL without its http://,
// https://, file:// or mhtml:file:// prefix. FindPage accepts a name as
// well as a bare key.
// Threading: any thread; every operation holds the store's lock.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace pellam::web {

struct CachedPage {
  std::u16string text;
  std::u16string charset;
  std::u16string url;
};

class PageCacheStore {
 public:
  static constexpr std::size_t kDefaultLimit = 5'242'880;
  explicit PageCacheStore(std::size_t limit = kDefaultLimit) : limit_(limit) {}

  std::u16string AddPage(std::u16string text, std::u16string charset, std::u16string url);
  std::optional<CachedPage> FindPage(std::u16string_view name_or_key);
  std::size_t total() const;

  // The key inside a name ("P21WebTrans|<key>|..."), else the text itself.
  static std::u16string KeyOf(std::u16string_view name_or_key);

 private:
  struct Entry {
    CachedPage page;
    std::size_t size;
    std::list<std::u16string>::iterator use;
  };
  mutable std::mutex mutex_;
  std::size_t limit_;
  std::size_t total_ = 0;
  std::map<std::u16string, Entry> entries_;
  std::list<std::u16string> use_;  // most recent first
};

}  // namespace pellam::web
