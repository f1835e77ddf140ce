/*
 * Keeps pages in memory under random keys and drops those unused longest when a new one would pass
 * the limit. entries_ finds a page by key and use_ orders the keys by last use; each entry holds
 * the iterator of its own list node. Both containers and total_ must change together under mutex_.
 */
#include "web/page_cache_store.h"

#include <array>
#include <cstdio>
#include <random>

#include "platform/text/char_class.h"

namespace pellam::web {
namespace {

constexpr std::u16string_view kNamePrefix = u"P21WebTrans|";

// A fresh random key in the lower-case GUID form (36 characters).
std::u16string NewKey() {
  // One generator per thread, since AddPage calls this before it takes the lock.
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::array<unsigned char, 16> b;
  for (auto& byte : b) byte = static_cast<unsigned char>(random());
  // Sets the version 4 and variant bits of a random GUID: 0xAB becomes 0x4B here, and 0xFF becomes
  // 0xBF below.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char text[40];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return std::u16string(text, text + 36);
}

}  // namespace

std::u16string PageCacheStore::KeyOf(std::u16string_view name) {
  if (!name.starts_with(kNamePrefix)) return std::u16string(name);
  name.remove_prefix(kNamePrefix.size());
  // "P21WebTrans|abc|host/x" gives "abc"; without a second bar the whole rest is the key.
  return std::u16string(name.substr(0, name.find(u'|')));
}

std::u16string PageCacheStore::AddPage(std::u16string text, std::u16string charset,
                                       std::u16string url) {
  std::u16string short_url = url;
  for (std::u16string_view scheme : {u"http://", u"https://", u"file://", u"mhtml:file://"}) {
    if (StartsWithIgnoreAsciiCase(short_url, scheme)) {
      short_url.erase(0, scheme.size());
      break;
    }
  }
  const std::u16string key = NewKey();
  std::u16string name = std::u16string(kNamePrefix) + key + u"|" + short_url;
  // Measured before the strings are moved into the entry, and stored there so that eviction
  // subtracts the same amount.
  const std::size_t size = key.size() + text.size() + charset.size() + url.size();
  std::lock_guard lock(mutex_);
  while (total_ + size > limit_ && !use_.empty()) {
    auto oldest = entries_.find(use_.back());
    total_ -= oldest->second.size;
    entries_.erase(oldest);
    use_.pop_back();
  }
  // Must come before the emplace, which takes use_.begin() as this key's node.
  use_.push_front(key);
  entries_.emplace(
      key, Entry{{std::move(text), std::move(charset), std::move(url)}, size, use_.begin()});
  total_ += size;
  return name;
}

std::optional<CachedPage> PageCacheStore::FindPage(std::u16string_view name_or_key) {
  const std::u16string key = KeyOf(name_or_key);
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  // Splicing moves the node without invalidating its iterator, so the entry's use stays right.
  use_.splice(use_.begin(), use_, found->second.use);
  return found->second.page;
}

std::size_t PageCacheStore::total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

}  // namespace pellam::web
