// The page chains with an engine in this process: headings-and-anchors
// pages (what goes to the engine, where the translation lands, what is
// dropped), whole pages through the background run (links, META charset,
// logged errors after the page), a run that cannot start, the source's
// reading ahead and the sink's wake-ups, and the interlinear stage (how
// blocks of the page and of its translation pair up) alone, through the run
// and from a page translated at once.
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
#include "platform/text/char_class.h"
#include "platform/text/utf.h"
#include "web/connection_socket.h"
#include "web/error_pages.h"
#include "web/http_message.h"
#include "web/page_body_reader.h"
#include "web/page_decoder.h"
#include "web/page_translation.h"
#include "web/proxy_translation_sink.h"
#include "web/proxy_translation_source.h"
#include "web/show_both_formatter.h"
#include "web/translation_run.h"
#include "engine/chain/markup/builtin_markup_schemes.h"
#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/chain/markup/sgml_tokenizer.h"

namespace pellam::web {
namespace {

// Translate answers "[" text "]" and records the text; StartTranslation
// upper-cases the page on a thread, logging the reports it was given.
class FakeEngine final : public ComObject<FakeEngine, DispatchImpl<ITranslationEngine3>> {
 public:
  // A failing value makes StartTranslation return before it creates a run. This and reports are
  // read when a translation starts, so a test sets them beforehand.
  HRESULT start_result = S_OK;
  std::vector<std::pair<LONG, std::u16string>> reports;
  std::vector<std::u16string> asked;
  ComPtr<engine::testing::FakeBackgroundTranslation> run;

  HRESULT get_TranslationEngineSpecification(IDispatch**) override { return E_NOTIMPL; }
  HRESULT ShallowClone(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_Preferences(IDispatch**) override { return E_NOTIMPL; }
  HRESULT put_Preferences(IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_ErrorInterface(IDispatch**) override { return E_NOTIMPL; }
  // Kept until StartTranslation hands it to the run, which is how the reports reach whoever
  // collects the errors.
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
    // The pointer given out carries a reference of its own, by the rules of COM; the one held in
    // run is not passed on.
    run->AddRef();
    return S_OK;
  }

 private:
  ComPtr<IDispatch> errors_;
};

// Stands in for the browser with one end of a socket pair. A thread reads that end all the time,
// so a page larger than the socket's buffer does not block the code writing it. Tests call Decoder
// to set up an answered page, write through socket_, and then call Received to close the proxy's
// side and get the bytes.
class PageChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Connect();
  }
  void TearDown() override {
    // A test that never called Received still has its reader running. It has to be stopped first,
    // as destroying a joinable std::thread ends the program and the descriptor below is still
    // being read.
    if (reader_.joinable()) Received();
    ::close(browser_);
    CoUninitialize();
  }

  // A new browser for the next page, once the last one's was received.
  void Reconnect() {
    ::close(browser_);
    // Received returns a reference to got_, so a test that needs the last page after this must
    // have made a copy.
    got_.clear();
    Connect();
  }

  // What the browser got, once the proxy's side is closed.
  const std::string& Received() {
    // Closing comes first: the reader's loop ends when it finds the other side shut. After the
    // join no other thread touches got_, so it needs no lock.
    socket_->Close();
    reader_.join();
    return got_;
  }


  // A decoder over a page answered with `headers`.
  PageDecoder& Decoder(const std::string& page, const std::string& headers = "",
                       std::optional<UINT> declared = std::nullopt) {
    // The blank line that ends the head is added here, so headers must be empty or end each line
    // with a line break.
    std::string head = "HTTP/1.0 200 OK\r\n" + headers + "\r\n";
    response_.Read(
        [&](std::span<char> out) {
          const std::size_t n = std::min(out.size(), head.size());
          std::memcpy(out.data(), head.data(), n);
          head.erase(0, n);
          return n;
        },
        HttpMessage::Kind::kResponse);
    // The page is stored in the fixture because the body's reader takes its bytes from there
    // later, while the decoder is in use. Each call replaces body_ and decoder_, so a source made
    // over an earlier page has to be finished with by then.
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

  // The first address is the page's own and turns up in the BASE tag; the second is the same page
  // through the proxy and is used for links within the page.
  const PageLinks links_{u"http://origin.test/dir/page.html",
                         u"http://127.0.0.1:8080/TranslatePage|origin.test/dir/page.html", {}};
  std::optional<ConnectionSocket> socket_;
  HttpMessage response_;
  std::string page_;
  std::optional<PageBodyReader> body_;
  std::optional<PageDecoder> decoder_;

 private:
  void Connect() {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    socket_.emplace(UniqueFd(fds[0]), std::chrono::seconds(30));
    browser_ = fds[1];
    reader_ = std::thread([this] {
      char block[4096];
      for (ssize_t n; (n = ::read(browser_, block, sizeof block)) > 0;) got_.append(block, n);
    });
  }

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
  // White space is joined before a text goes to the engine. A line break between Latin words
  // becomes one space, between Japanese characters it vanishes, and the space in A 日本 stays.
  // Character references are decoded, so the engine sees a plain & and !. The paragraph, the
  // picture's alt text and the empty anchor are not asked about.
  EXPECT_EQ(engine->asked, (std::vector<std::u16string>{u"The title", u"Split heading",
                                                         u"日本語の見出し", u"A 日本",
                                                         u"Tom & Jerry!"}));
  const std::string page = Received();
  const std::string font = "<FONT COLOR=\"#803030\">";
  // The original text is written as it was, and the translation is escaped afresh: the & in it
  // becomes a reference again, while the ! stays plain though the page had a reference for it. The
  // title gets no FONT, as a title holds only text.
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

TEST_F(PageChainTest, ADoctypeLeavesTheTitlesTranslationWithoutColour) {
  auto engine = MakeComObject<FakeEngine>();
  WriteHeadingsAndAnchorsPage(
      Decoder("<!DOCTYPE html><html><head><title>T</title></head><body><h1>H</h1></body></html>"),
      engine, *socket_, links_);
  const std::string page = Received();
  // Tags in a title would be shown as text, so it stays plain even when a declaration comes before
  // it. The heading shows that colour still starts in the body.
  EXPECT_NE(page.find("<title>T [T]</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("<h1>H<FONT COLOR=\"#803030\"> [H]</FONT></h1>"), std::string::npos) << page;
}

TEST_F(PageChainTest, AnUnclosedTitleEndsAtTheFirstTagItCannotHold) {
  auto engine = MakeComObject<FakeEngine>();
  WriteHeadingsAndAnchorsPage(Decoder("<html><head><title>Open title<body><p>x</p></body>"),
                              engine, *socket_, links_);
  // The BODY tag closes the title, so x from the paragraph is not part of what the engine gets,
  // and the translation is written ahead of that tag.
  EXPECT_EQ(engine->asked, std::vector<std::u16string>{u"Open title"});
  EXPECT_NE(Received().find("Open title [Open title]<body>"), std::string::npos) << Received();
}

TEST_F(PageChainTest, AWholePageComesBackTranslatedInUtf8WithTheLoggedErrorsAfterIt) {
  auto engine = MakeComObject<FakeEngine>();
  // The fake run passes both reports on; the one with 2 has to stay off the page and the one with
  // 3 has to appear.
  engine->reports = {{2, u"only a warning"}, {3, u"bad <thing>"}};
  // Nothing but the META tag names the encoding, so the four escaped bytes become 日本 only if the
  // decoder heeds it.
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
  // The fake engine upper-cases tags as well as text, while BASE, added by the proxy afterwards,
  // keeps its lower-case attribute. The charset is changed to UTF-8 because that is how the page
  // is sent. With a BASE pointing at the origin, #part alone would lead there, so the link is made
  // to name the page through the proxy.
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
  // The closing tags end a PRE or TABLE the page may have left open, and the message is escaped
  // since it holds text from the engine.
  const std::string tail = "</pre></table>" + EscapeHtml(error);
  // Guards the subtraction below, which would wrap round on a page shorter than the tail.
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
    // The engine's own code is kept, and the text is empty because nothing was logged before the
    // start failed.
    EXPECT_EQ(e.hr(), E_OUTOFMEMORY);
    EXPECT_TRUE(e.text().empty());
  }
  // With no byte sent yet, a caller can still answer with an error page.
  EXPECT_EQ(Received(), "");
}

TEST_F(PageChainTest, TheSourceAnswersANullPointerAndReadFailures) {
  // The first chunk is good and gives Wiki; zz is no hexadecimal size, so the next read fails.
  const auto source = MakeComObject<ProxyTranslationSource>(
      Decoder("4\r\nWiki\r\nzz\r\n", "Transfer-Encoding: chunked\r\n", 65001));
  // A null pointer is refused before any text is taken, as the next read still gives Wiki.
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
  // The limit says when to stop reading, not where to cut. With 4 the page of 20 characters comes
  // in one piece all the same, so ahead() has all of it, but the end has not been seen and the
  // answer is false; with 1000 reading goes on to the end.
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
  // The failure is kept back instead of raised, and false means the page is not whole.
  EXPECT_FALSE(source->ReadAhead(1000));
  Bstr text;
  EXPECT_EQ(source->ReadCharacters(text.Receive()), S_OK);
  EXPECT_EQ(text.view(), u"Wiki");
  EXPECT_EQ(source->ReadCharacters(text.Receive()), STG_E_READFAULT);
  EXPECT_EQ(source->ReadCharacters(text.Receive()), STG_E_READFAULT);
}

// The rest of a page the engine did not read holds what was read ahead;
// a failure while reading ahead is raised there again.
TEST_F(PageChainTest, TheRestOfAPageHoldsWhatWasReadAheadAndItsFailure) {
  const auto whole = MakeComObject<ProxyTranslationSource>(Decoder(std::string(kShortPage)));
  whole->KeepCopy(nullptr);
  EXPECT_FALSE(whole->ReadAhead(4));
  // ReadRest drains the page in the engine's place, starting with the text read ahead, and so
  // brings the source to its end.
  EXPECT_EQ(whole->ReadRest(), ToUtf16(kShortPage));
  std::u16string text;
  EXPECT_TRUE(whole->TakeRead(text)) << "the end was read";

  const auto cut = MakeComObject<ProxyTranslationSource>(
      Decoder("4\r\nWiki\r\nzz\r\n", "Transfer-Encoding: chunked\r\n", 65001));
  EXPECT_FALSE(cut->ReadAhead(1000));
  try {
    cut->ReadRest();
    ADD_FAILURE() << "no failure";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), STG_E_READFAULT);
  }
}

// The sink wakes its taker for the first text after a take and for the
// end; texts that join a waiting one need no wake-up of their own.
TEST_F(PageChainTest, TheSinkWakesItsTakerOncePerTakeAndAtTheEnd) {
  const auto sink = MakeComObject<ProxyTranslationSink>();
  // A wait of 0 only looks, but a successful look also resets the event, so each check asks about
  // signals since the last one.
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
  // The last text and the end can come in one Take; afterwards there is no text, yet done is still
  // reported.
  EXPECT_TRUE(sink->Take(text, done));
  EXPECT_EQ(text, u"four");
  EXPECT_TRUE(done);
  EXPECT_FALSE(sink->Take(text, done));
  EXPECT_TRUE(done);
}

// The interlinear stage over a translation given as text (tokenized as the
// proxy does) and the page as it was, read with `scheme`.
std::u16string Interlinear(std::u16string_view page, std::u16string_view translation,
                           std::u16string_view scheme = u"builtin://HTMLMarkup") {
  chain::SelectHtmlMarkupVariant(chain::HtmlMarkupVariant::kWithoutCopyRules);
  // One allocator and one store serve both texts, so store.Text works at the end for a token from
  // either.
  chain::TokenAllocator allocator;
  chain::TokenTextStore store;
  // The translation and the page have a table each, as the page may be read with another scheme.
  chain::SGMLMarkupTags tags;
  chain::SGMLMarkupTags page_tags;
  chain::MarkupSchemeLoader().Load(tags, "builtin://HTMLMarkup", &store, nullptr);
  chain::MarkupSchemeLoader().Load(page_tags, ToUtf8(scheme), &store, nullptr);
  // The texts come in pieces, as the engine reads and writes them.
  const auto pieces = [](std::u16string text) {
    // The lambda owns its text and gives five units at a time, so tags and words are split between
    // pieces; an empty piece ends it.
    return [text = std::move(text)]() mutable {
      std::u16string piece = text.substr(0, 5);
      text.erase(0, piece.size());
      return piece;
    };
  };
  // "~" in the translation stands for an IgnoredEndOfSentence token.
  std::u16string translated(translation);
  // Passes tokens through and exchanges a word that is just ~ for the token type that the cases
  // need but cannot write as text.
  struct Marks final : chain::Filter {
    Marks(chain::Producer* upstream, chain::TokenAllocator* allocator, chain::TokenTextStore* store)
        : Filter(upstream, allocator, store) {}
    chain::Token Produce() override {
      const chain::Token token = PullUpstream();
      if (chain::TypeOf(token) == chain::token_type::kWord && store_->Text(token) == u"~") {
        return allocator_->NewToken(chain::token_type::kIgnoredEndOfSentence);
      }
      return token;
    }
  };
  // Tokens are pulled, not pushed: both draws the translation through marks, the tokenizer and the
  // producer, while the page goes straight to the formatter as text. Each stage is given a pointer
  // to the one before it, so they are declared in that order.
  TextProducer producer(pieces(translated), &allocator, &store);
  chain::SGMLTokenizer tokenizer(&producer, &tags, &allocator, &store);
  Marks marks(&tokenizer, &allocator, &store);
  ShowBothFormatter both(&marks, pieces(std::u16string(page)), &page_tags, &allocator, &store);
  std::u16string out;
  for (chain::Token token = both.Produce(); chain::TypeOf(token) != chain::token_type::kEOF;
       token = both.Produce()) {
    out += store.Text(token);
  }
  return out;
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must differ between cases.
struct InterlinearCase {
  const char* name;
  std::u16string page;
  std::u16string translation;
  std::u16string expected;
};

class InterlinearTest : public ::testing::TestWithParam<InterlinearCase> {};

constexpr std::u16string_view kRed = u"<FONT COLOR=\"#803030\">";

TEST_P(InterlinearTest, BlocksPairUp) {
  const InterlinearCase& c = GetParam();
  std::u16string expected = c.expected;
  // The loop ends because the inserted tag holds no brace. A case cannot use a brace as page text.
  for (std::size_t at; (at = expected.find(u"{")) != std::u16string::npos;) {
    expected.replace(at, 1, kRed);
  }
  for (std::size_t at; (at = expected.find(u"}")) != std::u16string::npos;) {
    expected.replace(at, 1, u"</FONT>");
  }
  EXPECT_EQ(ToUtf8(Interlinear(c.page, c.translation)), ToUtf8(expected));
}

// "{" and "}" in the expected page stand for the FONT element's tags.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterlinearTest,
    ::testing::Values(
        InterlinearCase{"EachBlockThenItsTranslation",
                        u"<html><body><p>One cat.</p><p>Two dogs.</p></body></html>",
                        u"<html><body><p>Un chat.</p><p>Deux chiens.</p></body></html>",
                        u"<html><body><p>One cat.<BR>{Un chat.}</p>"
                        u"<p>Two dogs.<BR>{Deux chiens.}</p></body></html>"},
        InterlinearCase{"NoFontBeforeTheBody",
                        u"<html><head><title>Title</title></head><body><p>x</p></body></html>",
                        u"<html><head><title>Titre</title></head><body><p>y</p></body></html>",
                        u"<html><head><title>TitleTitre</title></head><body><p>x<BR>{y}</p>"
                        u"</body></html>"},
        InterlinearCase{"ADeclarationIsNoBodyStart",
                        u"<!DOCTYPE html><html><head><!-- c --><title>Title</title></head>"
                        u"<body><p>x</p></body></html>",
                        u"<!DOCTYPE html><html><head><title>Titre</title></head><body><p>y</p>"
                        u"</body></html>",
                        u"<!DOCTYPE html><html><head><!-- c --><title>TitleTitre</title></head>"
                        u"<body><p>x<BR>{y}</p></body></html>"},
        InterlinearCase{"AWhiteSpaceTranslationGetsNothing",
                        u"<body><p>x</p><p> </p></body>", u"<body><p>y</p><p> \n</p></body>",
                        u"<body><p>x<BR>{y}</p><p>  \n</p></body>"},
        InterlinearCase{"RightAfterAParagraphTagNoBreak", u"<body><p></p><p>x</p></body>",
                        u"<body><p>new</p><p>y</p></body>",
                        u"<body><p>{new}</p><p>x<BR>{y}</p></body>"},
        InterlinearCase{"NoBreakInsideASelect",
                        u"<body><form><select><option>Red<option>Blue</select><p>x</p></form>"
                        u"</body>",
                        u"<body><form><select><option>Rouge<option>Bleu</select><p>y</p></form>"
                        u"</body>",
                        u"<body><form><select><option>Red{Rouge}<option>Blue{Bleu}</select>"
                        u"<p>x<BR>{y}</p></form></body>"},
        InterlinearCase{"ATranslatedLinkIsTextTheOriginalKeepsIt",
                        u"<body><p>See <a href=\"a.html\">the page</a>.</p></body>",
                        u"<body><p>Voir <a href=\"a.html\">la page</a>.</p></body>",
                        u"<body><p>See <a href=\"a.html\">the page</a>.<BR>{Voir la page.}</p>"
                        u"</body>"},
        InterlinearCase{"ReferencesStayIgnoredSentenceEndsGo",
                        u"<body><p>Tom &amp; Jerry</p></body>",
                        u"<body><p>Tom &amp; Jerry~</p></body>",
                        u"<body><p>Tom &amp; Jerry<BR>{Tom &amp; Jerry}</p></body>"},
        // The translation's P waits for the page's H1, which pairs the
        // translation's H1 later: what was held goes out with it.
        InterlinearCase{"TagsInAnotherOrderAreHeldUntilTheyPairAgain",
                        u"<body><h1>Head</h1><p>Para</p><p>End</p></body>",
                        u"<body><p>Tete</p><h1>Abs</h1><p>Fin</p></body>",
                        u"<body><BR>{Tete}<h1>Head<BR>{Abs}</h1><p>Para<BR>{Fin}</p><p>End</p>"
                        u"</body>"},
        InterlinearCase{"ThePageEndingFirstPutsTheRestAtTheEnd", u"<body><p>x</p>",
                        u"<body><p>y</p><p>z</p></body>", u"<body><p>x<BR>{y}</p>{z}"},
        InterlinearCase{"TheTranslationsTagsAreTheOnesWritten",
                        u"<body><p class=a>x</p></body>", u"<BODY><P CLASS=A>y</P></BODY>",
                        u"<BODY><P CLASS=A>x<BR>{y}</P></BODY>"},
        InterlinearCase{"TheTranslationEndingFirstLeavesTheRestAsItWas",
                        u"<body><p>x</p><p>rest</p></body>", u"<body><p>y</p>",
                        u"<body><p>x<BR>{y}</p><p>rest</p></body>"}),
    [](const ::testing::TestParamInfo<InterlinearCase>& info) { return info.param.name; });

TEST(InterlinearSchemeTest, APageReadAsJapaneseMarkupStillPairsItsBlocks) {
  // The two sides use different schemes here, yet the P tags must still be seen as the same.
  EXPECT_EQ(ToUtf8(Interlinear(u"<body><p>日本語</p></body>", u"<body><p>Japanese</p></body>",
                               u"builtin://HTMLMarkupJ")),
            "<body><p>日本語<BR><FONT COLOR=\"#803030\">Japanese</FONT></p></body>");
}

TEST_F(PageChainTest, AnInterlinearPageThroughTheRunHasEveryBlockTwiceAsWhenGivenWhole) {
  auto engine = MakeComObject<FakeEngine>();
  std::string long_page = "<html><head><title>t</title></head><body>";
  // About 35,000 characters, far past the 100 read ahead below, so the engine's own reads bring in
  // most of the page.
  for (int i = 0; i < 2000; ++i) long_page += "<p>block " + std::to_string(i) + "</p>\n";
  long_page += "</body></html>";
  PageDecoder& decoder = Decoder(long_page, "Content-Type: text/html; charset=utf-8\r\n");
  const auto source = MakeComObject<ProxyTranslationSource>(decoder);
  // As the proxy does for a page too long for one call: its start is read
  // ahead before the run, and the page's side still gets it first.
  ASSERT_FALSE(source->ReadAhead(100));
  const auto sink = MakeComObject<ProxyTranslationSink>();
  // The source signals the sink's event too, so one wait covers new text from the page and new
  // text from the translation.
  source->KeepCopy(sink->ready());
  {
    TranslationRun run(engine.Get(), source.Get(), sink);
    WriteInterlinearPage(run, *source, u"English", *socket_, links_);
  }
  const std::string page = Received();
  // The first two, one from the middle and the last, to show that pairing does not drift over the
  // page.
  for (int i : {0, 1, 999, 1999}) {
    const std::string n = std::to_string(i);
    const std::string expected =
        "<P>block " + n + "<BR><FONT COLOR=\"#803030\">BLOCK " + n + "</FONT></P>";
    EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page.substr(0, 300);
  }
  EXPECT_NE(page.find("<BASE href=\"http://origin.test/dir/page.html\">"), std::string::npos);

  // The same page and translation given whole, as after one call: the same
  // bytes.
  Reconnect();
  // ToUpper gives the same translation the fake engine makes, so a difference in the bytes would
  // come from the text arriving in pieces.
  WriteInterlinearText(ToUtf16(long_page), ToUpper(ToUtf16(long_page)), u"English", *socket_,
                       links_);
  EXPECT_EQ(Received(), page);
}

}  // namespace
}  // namespace pellam::web
