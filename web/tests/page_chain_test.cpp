// The page chains with an engine in this process: headings-and-anchors
// pages (what goes to the engine, where the translation lands, what is
// dropped), whole pages through the background run (links, META charset,
// logged errors after the page), a run that cannot start, the source's
// reading ahead and the sink's wake-ups.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "common/errors/engine_error_message.h"
#include "common/testing/fake_background_translation.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/text/utf.h"
#include "web/connection_socket.h"
#include "web/error_pages.h"
#include "web/http_message.h"
#include "web/page_body_reader.h"
#include "web/page_decoder.h"
#include "web/page_translation.h"
#include "web/proxy_translation_sink.h"
#include "web/proxy_translation_source.h"
#include "web/translation_run.h"

namespace pellam::web {
namespace {

// Translate answers "[" text "]" and records the text; StartTranslation
// upper-cases the page on a thread, logging the reports it was given.
class FakeEngine final : public ComObject<FakeEngine, DispatchImpl<ITranslationEngine3>> {
 public:
  HRESULT start_result = S_OK;
  std::vector<std::pair<LONG, std::u16string>> reports;
  std::vector<std::u16string> asked;
  ComPtr<engine::testing::FakeBackgroundTranslation> run;

  HRESULT get_TranslationEngineSpecification(IDispatch**) override { return E_NOTIMPL; }
  HRESULT ShallowClone(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_Preferences(IDispatch**) override { return E_NOTIMPL; }
  HRESULT put_Preferences(IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_ErrorInterface(IDispatch**) override { return E_NOTIMPL; }
  HRESULT put_ErrorInterface(IDispatch* errors) override {
    errors_ = errors;
    return S_OK;
  }
  HRESULT GetDefaultPreferences(IDispatch**) override { return E_NOTIMPL; }
  HRESULT Translate(BSTR text, BSTR* translated) override {
    asked.emplace_back(BstrView(text));
    return AnswerBstr(u"[" + std::u16string(BstrView(text)) + u"]", translated);
  }
  HRESULT TranslateOneSentence(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress, IDispatch*,
                           IDispatch** background) override {
    if (FAILED(start_result)) return start_result;
    run = MakeComObject<engine::testing::FakeBackgroundTranslation>();
    run->reports = reports;
    const HRESULT hr = run->Start(nullptr, source, sink, progress, errors_.Get(), nullptr);
    if (FAILED(hr)) return hr;
    *background = static_cast<IBackgroundTranslation2*>(run.Get());
    run->AddRef();
    return S_OK;
  }

 private:
  ComPtr<IDispatch> errors_;
};

class PageChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    socket_.emplace(UniqueFd(fds[0]), std::chrono::seconds(30));
    browser_ = fds[1];
    reader_ = std::thread([this] {
      char block[4096];
      for (ssize_t n; (n = ::read(browser_, block, sizeof block)) > 0;) got_.append(block, n);
    });
  }
  void TearDown() override {
    if (reader_.joinable()) Received();
    ::close(browser_);
    CoUninitialize();
  }

  // What the browser got, once the proxy's side is closed.
  const std::string& Received() {
    socket_->Close();
    reader_.join();
    return got_;
  }

  // A decoder over a page answered with `headers`.
  PageDecoder& Decoder(const std::string& page, const std::string& headers = "",
                       std::optional<UINT> declared = std::nullopt) {
    std::string head = "HTTP/1.0 200 OK\r\n" + headers + "\r\n";
    response_.Read(
        [&](std::span<char> out) {
          const std::size_t n = std::min(out.size(), head.size());
          std::memcpy(out.data(), head.data(), n);
          head.erase(0, n);
          return n;
        },
        HttpMessage::Kind::kResponse);
    page_ = page;
    body_.emplace(
        [this](std::span<char> out) {
          const std::size_t n = std::min(out.size(), page_.size());
          std::memcpy(out.data(), page_.data(), n);
          page_.erase(0, n);
          return n;
        },
        response_);
    decoder_.emplace(*body_, declared);
    return *decoder_;
  }

  const PageLinks links_{u"http://origin.test/dir/page.html",
                         u"http://127.0.0.1:8080/TranslatePage|origin.test/dir/page.html"};
  std::optional<ConnectionSocket> socket_;
  HttpMessage response_;
  std::string page_;
  std::optional<PageBodyReader> body_;
  std::optional<PageDecoder> decoder_;

 private:
  int browser_ = -1;
  std::thread reader_;
  std::string got_;
};

TEST_F(PageChainTest, HeadingsAndAnchorsGetTheirTranslationAfterTheirText) {
  auto engine = MakeComObject<FakeEngine>();
  WriteHeadingsAndAnchorsPage(
      Decoder("<html><head><title>The\n  title</title></head>\n<body>"
              "<h1>Split\nheading</h1><h2>日本語の\n見出し</h2><h3>A 日本</h3>"
              "<p>Body text stays.</p>"
              "<a href=\"x.html\"><img src=\"i.png\" alt=\"pic\">Tom &amp; Jerry&#33;</a>"
              "<a name=\"empty\"></a></body></html>"),
      engine, *socket_, links_);
  EXPECT_EQ(engine->asked, (std::vector<std::u16string>{u"The title", u"Split heading",
                                                         u"日本語の見出し", u"A 日本",
                                                         u"Tom & Jerry!"}));
  const std::string page = Received();
  const std::string font = "<FONT COLOR=\"#803030\">";
  for (const std::string& expected : std::vector<std::string>{
           "<title>The\n  title [The title]</title>",
           "<h1>Split\nheading" + font + " [Split heading]</FONT></h1>",
           "<h2>日本語の\n見出し" + font + " [日本語の見出し]</FONT></h2>",
           "<p>Body text stays.</p>",
           "<a href=\"x.html\">Tom &amp; Jerry&#33;" + font + " [Tom &amp; Jerry!]</FONT></a>",
           "<a name=\"empty\"></a>",
           "<BASE href=\"http://origin.test/dir/page.html\">",
       }) {
    EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
  }
  EXPECT_EQ(page.find("<img"), std::string::npos) << page;
}

TEST_F(PageChainTest, AnUnclosedTitleEndsAtTheFirstTagItCannotHold) {
  auto engine = MakeComObject<FakeEngine>();
  WriteHeadingsAndAnchorsPage(Decoder("<html><head><title>Open title<body><p>x</p></body>"),
                              engine, *socket_, links_);
  EXPECT_EQ(engine->asked, std::vector<std::u16string>{u"Open title"});
  EXPECT_NE(Received().find("Open title [Open title]<body>"), std::string::npos) << Received();
}

TEST_F(PageChainTest, AWholePageComesBackTranslatedInUtf8WithTheLoggedErrorsAfterIt) {
  auto engine = MakeComObject<FakeEngine>();
  engine->reports = {{2, u"only a warning"}, {3, u"bad <thing>"}};
  PageDecoder& decoder =
      Decoder("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
              "charset=Shift_JIS\"></head><body><p>\x93\xFA\x96\x7B hello</p>"
              "<a href=\"#part\">in page</a></body></html>");
  const auto source = MakeComObject<ProxyTranslationSource>(decoder);
  {
    TranslationRun run(engine.Get(), source.Get(), MakeComObject<ProxyTranslationSink>());
    WriteTranslatedPage(run, *socket_, links_);
  }
  const std::string page = Received();
  for (const std::string& expected : std::vector<std::string>{
           std::string("<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=UTF-8\">"),
           std::string("<P>日本 HELLO</P>"),
           std::string("<BASE href=\"http://origin.test/dir/page.html\">"),
           std::string("HREF=\"http://127.0.0.1:8080/TranslatePage|origin.test/dir/"
                       "page.html#PART\""),
       }) {
    EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
  }
  const std::u16string summary = u"bad <thing>";
  const std::string error =
      EngineErrorMessage(23, {nullptr, nullptr, nullptr, nullptr}, 0, summary);
  const std::string tail = "</pre></table>" + EscapeHtml(error);
  ASSERT_GE(page.size(), tail.size());
  EXPECT_EQ(page.substr(page.size() - tail.size()), tail) << page;
  EXPECT_EQ(page.find("only a warning"), std::string::npos);
}

TEST_F(PageChainTest, ARunThatCannotStartRaisesWithNothingSent) {
  auto engine = MakeComObject<FakeEngine>();
  engine->start_result = E_OUTOFMEMORY;
  const auto source = MakeComObject<ProxyTranslationSource>(Decoder("<p>x</p>"));
  try {
    TranslationRun run(engine.Get(), source.Get(), MakeComObject<ProxyTranslationSink>());
    ADD_FAILURE() << "the run started";
  } catch (const ExceptionFromEngine& e) {
    EXPECT_EQ(e.hr(), E_OUTOFMEMORY);
    EXPECT_TRUE(e.text().empty());
  }
  EXPECT_EQ(Received(), "");
}

TEST_F(PageChainTest, TheSourceAnswersANullPointerAndReadFailures) {
  const auto source = MakeComObject<ProxyTranslationSource>(
      Decoder("4\r\nWiki\r\nzz\r\n", "Transfer-Encoding: chunked\r\n", 65001));
  EXPECT_EQ(source->ReadCharacters(nullptr), STG_E_INVALIDPOINTER);
  Bstr text;
  EXPECT_EQ(source->ReadCharacters(text.Receive()), S_OK);
  EXPECT_EQ(text.view(), u"Wiki");
  EXPECT_EQ(source->ReadCharacters(text.Receive()), STG_E_READFAULT);
}

// Read ahead, a page that ends within the limit is whole; the engine's
// reads give the text read ahead first, then what follows, then the end.
constexpr std::string_view kShortPage = "<p>Hello, world.</p>";

void ExpectReadAhead(PageDecoder& decoder, std::size_t units, bool whole) {
  const auto source = MakeComObject<ProxyTranslationSource>(decoder);
  EXPECT_EQ(source->ReadAhead(units), whole);
  EXPECT_EQ(source->ahead(), ToUtf16(kShortPage));
  Bstr text;
  EXPECT_EQ(source->ReadCharacters(text.Receive()), S_OK);
  EXPECT_EQ(text.view(), ToUtf16(kShortPage));
  EXPECT_EQ(source->ReadCharacters(text.Receive()), S_OK);
  EXPECT_EQ(text.view(), u"") << "the end";
}

TEST_F(PageChainTest, TheSourceHandsAWholePageReadAheadOverFirst) {
  ExpectReadAhead(Decoder(std::string(kShortPage)), 1000, true);
}

TEST_F(PageChainTest, TheSourceHandsTextReadAheadOverFirstBeforeTheEndIsSeen) {
  // The limit is reached before the end is seen: not whole.
  ExpectReadAhead(Decoder(std::string(kShortPage)), 4, false);
}

// A body that fails while read ahead: the good text reaches the engine,
// then the failure, as when the engine read it itself.
TEST_F(PageChainTest, AFailureWhileReadingAheadReachesTheEngineAfterTheGoodText) {
  const auto source = MakeComObject<ProxyTranslationSource>(
      Decoder("4\r\nWiki\r\nzz\r\n", "Transfer-Encoding: chunked\r\n", 65001));
  EXPECT_FALSE(source->ReadAhead(1000));
  Bstr text;
  EXPECT_EQ(source->ReadCharacters(text.Receive()), S_OK);
  EXPECT_EQ(text.view(), u"Wiki");
  EXPECT_EQ(source->ReadCharacters(text.Receive()), STG_E_READFAULT);
  EXPECT_EQ(source->ReadCharacters(text.Receive()), STG_E_READFAULT);
}

// The sink wakes its taker for the first text after a take and for the
// end; texts that join a waiting one need no wake-up of their own.
TEST_F(PageChainTest, TheSinkWakesItsTakerOncePerTakeAndAtTheEnd) {
  const auto sink = MakeComObject<ProxyTranslationSink>();
  auto signalled = [&] { return WaitForSingleObject(sink->ready(), 0) == WAIT_OBJECT_0; };
  std::u16string text;
  bool done = true;
  EXPECT_FALSE(sink->Take(text, done));
  EXPECT_FALSE(done);
  EXPECT_FALSE(signalled());
  EXPECT_EQ(sink->WriteCharacters(Bstr(u"one ").Get()), S_OK);
  EXPECT_TRUE(signalled());
  EXPECT_EQ(sink->WriteCharacters(Bstr(u"two ").Get()), S_OK);
  EXPECT_FALSE(signalled()) << "a text joining one not yet taken wakes nobody";
  EXPECT_TRUE(sink->Take(text, done));
  EXPECT_EQ(text, u"one two ");
  EXPECT_FALSE(done);
  EXPECT_EQ(sink->WriteCharacters(Bstr(u"four").Get()), S_OK);
  EXPECT_TRUE(signalled()) << "the first text after a take wakes the taker";
  sink->MarkDone();
  EXPECT_TRUE(signalled());
  EXPECT_TRUE(sink->Take(text, done));
  EXPECT_EQ(text, u"four");
  EXPECT_TRUE(done);
  EXPECT_FALSE(sink->Take(text, done));
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace pellam::web
