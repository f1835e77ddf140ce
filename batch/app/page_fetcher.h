// Web pages for the file list: a page is fetched over HTTP or HTTPS with a
// time limit and a cap on its size, and decoded into UTF-16 by the charset
// its answer names (the Content-Type header, else the page's own <meta>
// declaration, else a byte-order mark or the source language's code page).
// The bytes are kept whole, NUL bytes included; nothing of the page is run.
//
// FetchPage: any thread, blocking. PageFetcher: made and used on the
// user-interface thread; each fetch runs on a worker thread of its own and
// its result is handed back on the user-interface thread. Not guaranteed:
// redirects (they are not followed; a 3xx answer is a failure).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>

class QObject;

namespace pellam::batch {

struct FetchedPage {
  bool ok = false;
  std::u16string text;  // the page, decoded
  std::string error;    // why it failed
};

struct FetchLimits {
  std::chrono::milliseconds time{std::chrono::seconds(30)};
  std::size_t bytes = 32u << 20;
};

// `language`: the source language, for a page that names no charset.
FetchedPage FetchPage(const std::string& url, std::u16string_view language,
                      const FetchLimits& limits = {});
// A page's bytes as UTF-16 (see the header comment for the charset's order).
std::u16string DecodePage(std::string_view bytes, std::string_view content_type,
                          std::u16string_view language);

class PageFetcher {
 public:
  using Done = std::function<void(FetchedPage)>;

  // Results are handed to `context`'s thread; they are dropped once it is gone.
  explicit PageFetcher(QObject* context, FetchLimits limits = {});
  // Waits for the fetches under way (each ends within its time limit).
  ~PageFetcher();
  PageFetcher(const PageFetcher&) = delete;
  PageFetcher& operator=(const PageFetcher&) = delete;

  void Fetch(std::string url, std::u16string language, Done done);
  // Fetches whose results have not been handed back yet.
  std::size_t pending() const { return workers_.size(); }

 private:
  QObject* context_;
  FetchLimits limits_;
  int next_id_ = 0;
  std::map<int, std::thread> workers_;
};

}  // namespace pellam::batch
