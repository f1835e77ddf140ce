/*
 * Checks what ErrorPageText puts on a page. An engine message given as the third argument has to
 * come out with its HTML characters escaped, and the number given as the second picks the
 * language.
 */
#include "web/error_pages.h"

#include <gtest/gtest.h>

namespace pellam::web {
namespace {

TEST(ErrorPagesTest, EngineMessagesAreEscaped) {
  const std::string page =
      ErrorPageText(ErrorPage::kEngineError, 0, "<script>alert('x')</script> & 100%");
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; 100%"),
            std::string::npos);
}

TEST(ErrorPagesTest, PagesFollowTheLanguage) {
  EXPECT_NE(ErrorPageText(ErrorPage::kConnectionTimedOut, 0).find("<title>Connection Timed Out"),
            std::string::npos);
  EXPECT_NE(ErrorPageText(ErrorPage::kConnectionTimedOut, 1).find("接続タイムアウト"),
            std::string::npos);
  // Spanish has no text of its own for the cached-page detail.
  const std::string spanish = ErrorPageText(ErrorPage::kPageNoLongerCached, 2);
  // One page can mix languages: with 2 the sentence around the detail is Spanish while the detail
  // itself stays English.
  EXPECT_NE(spanish.find("no pudo responder"), std::string::npos);
  EXPECT_NE(spanish.find("no longer in the cache"), std::string::npos);
  EXPECT_NE(ErrorPageText(ErrorPage::kEngineStartFailed, 7).find("No se pudo iniciar"),
            std::string::npos);
}

}  // namespace
}  // namespace pellam::web
