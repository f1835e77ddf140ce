/*
 * Fetches a web page and decodes it to UTF-16, blocking in FetchPage or on a worker thread through
 * PageFetcher. FetchPage turns failures into an error text, and a worker posts the outcome to the
 * context's event loop, where its thread is joined before the caller's callback runs.
 */
#include "batch/app/page_fetcher.h"

#include <QMetaObject>
#include <QObject>

#include <exception>
#include <optional>
#include <utility>

#include "batch/documents/html_charset.h"
#include "framework/codes/charset_code_pages.h"
#include "framework/codes/code_pages.h"
#include "platform/net/http_client.h"
#include "platform/text/win_code_page.h"

namespace pellam::batch {

std::u16string DecodePage(std::string_view bytes, std::string_view content_type,
                          std::u16string_view language) {
  std::optional<UINT> code_page = framework::CodePageOfContentType(content_type);
  if (!code_page) {
    // Just the first 4096 bytes are searched for a declaration. A declared name that maps to no
    // code page leaves code_page empty, so detection below still runs.
    const std::string declared = FindHtmlCharset(bytes.substr(0, 4096));
    if (!declared.empty()) code_page = framework::CodePageOfCharsetName(declared);
  }
  if (!code_page) {
    try {
      code_page = framework::DetectCodePage(bytes, language);
    } catch (...) {
      code_page = CP_UTF8;  // the language's code page is not installed
    }
  }
  return framework::DecodeText(bytes, *code_page);
}

FetchedPage FetchPage(const std::string& url, std::u16string_view language,
                      const FetchLimits& limits) {
  FetchedPage page;
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    page.error = "not a web address";
    return page;
  }
  try {
    HttpClient client({}, limits.time, limits.bytes);
    const HttpResponse response = client.Get(url);
    if (response.status < 200 || response.status > 299) {
      page.error = "HTTP status " + std::to_string(response.status);
      return page;
    }
    page.text = DecodePage(response.body, response.Header("Content-Type").value_or(""), language);
    // Set last, so a decoding that throws leaves ok false.
    page.ok = true;
  } catch (const std::exception& e) {
    page.error = e.what();
  } catch (...) {
    // Nothing may escape: on a worker thread an uncaught exception would end the whole program.
    page.error = "unknown failure";
  }
  return page;
}

PageFetcher::PageFetcher(QObject* context, FetchLimits limits)
    : context_(context), limits_(limits) {}

PageFetcher::~PageFetcher() {
  for (auto& [id, worker] : workers_) worker.join();
}

void PageFetcher::Fetch(std::string url, std::u16string language, Done done) {
  // The id lets the queued callback find its own thread in workers_.
  const int id = next_id_++;
  workers_.emplace(id, std::thread([this, id, url = std::move(url), language = std::move(language),
                                    done = std::move(done), limits = limits_]() mutable {
                     FetchedPage page = FetchPage(url, language, limits);
                     // Handed back on the context's thread, where the worker is joined.
                     QMetaObject::invokeMethod(
                         context_,
                         [this, id, done = std::move(done), page = std::move(page)]() mutable {
                           if (auto it = workers_.find(id); it != workers_.end()) {
                             // The worker has already posted its result, so this join is short. It
                             // must come before the erase, since destroying a joinable std::thread
                             // terminates the program. Erasing before done means pending() no
                             // longer counts this fetch inside the callback.
                             it->second.join();
                             workers_.erase(it);
                           }
                           done(std::move(page));
                         },
                         Qt::QueuedConnection);
                   }));
}

}  // namespace pellam::batch
