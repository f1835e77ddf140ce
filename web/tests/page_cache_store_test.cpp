/*
 * Checks a store that keeps page texts under generated names. AddPage returns a name made of a
 * fixed prefix, a new key and the URL; FindPage takes that name or the bare key, and finding a
 * page also counts as using it. When the total passes the limit, the pages unused longest go
 * first.
 */
#include "web/page_cache_store.h"

#include <gtest/gtest.h>

namespace pellam::web {
namespace {

TEST(PageCacheStoreTest, NamesCarryTheKeyAndTheUrlWithoutItsScheme) {
  PageCacheStore store;
  const std::u16string name = store.AddPage(u"<p>x</p>", u"shift_jis", u"HTTP://Example.com/a");
  ASSERT_TRUE(name.starts_with(u"P21WebTrans|"));
  EXPECT_TRUE(name.ends_with(u"|Example.com/a"));
  const std::u16string key = PageCacheStore::KeyOf(name);
  EXPECT_EQ(key.size(), 36u);
  // The name SetPage handed out finds the page, and so does its key alone.
  for (const std::u16string& asked : {name, key}) {
    const auto page = store.FindPage(asked);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->text, u"<p>x</p>");
    EXPECT_EQ(page->charset, u"shift_jis");
    EXPECT_EQ(page->url, u"HTTP://Example.com/a");
  }
  EXPECT_FALSE(store.FindPage(u"P21WebTrans|00000000-0000-0000-0000-000000000000|x"));
  EXPECT_TRUE(store.AddPage(u"", u"", u"ftp://h/f").ends_with(u"|ftp://h/f"));
  // Equal pages still get different names, because the key is new each time.
  EXPECT_NE(store.AddPage(u"", u"", u"u"), store.AddPage(u"", u"", u"u"));
}

TEST(PageCacheStoreTest, EvictsTheLeastRecentlyUsed) {
  // Each entry: 36 (key) + 10 (text) + 0 + 1 (url) = 47 units.
  PageCacheStore store(47 * 3);
  const std::u16string text(10, u'x');
  const auto first = store.AddPage(text, u"", u"1");
  const auto second = store.AddPage(text, u"", u"2");
  const auto third = store.AddPage(text, u"", u"3");
  ASSERT_TRUE(store.FindPage(first));  // first is now the most recent
  // A fourth entry would make 188 units against a limit of 141, so one has to go, and that is the
  // second.
  store.AddPage(text, u"", u"4");
  EXPECT_TRUE(store.FindPage(first));
  EXPECT_FALSE(store.FindPage(second));
  EXPECT_TRUE(store.FindPage(third));
  EXPECT_EQ(store.total(), 47u * 3);
}

TEST(PageCacheStoreTest, APageLargerThanTheLimitIsKeptAlone) {
  PageCacheStore store(100);
  const auto small = store.AddPage(u"a", u"", u"");
  // This entry alone is 536 units against 100; the newest page stays even so.
  const auto big = store.AddPage(std::u16string(500, u'b'), u"", u"");
  EXPECT_FALSE(store.FindPage(small));
  EXPECT_TRUE(store.FindPage(big));
}

}  // namespace
}  // namespace pellam::web
