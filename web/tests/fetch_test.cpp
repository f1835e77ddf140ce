/*
 * Runs real fetches against an origin server inside the test and checks how a response travels
 * from the connection to its readers. FetchAgent::Start begins a fetch, readers pull bytes by
 * offset with Read, and a RecentResponses table may be offered the agent and hand the response out
 * once under its key. Two tests hold the origin back with a promise so that readers or the table
 * are in place before it answers. The last two build requests without sending them, and look at
 * the host, port and head chosen.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/net/net_exception.h"
#include "web/fetch_agent.h"
#include "web/fetch_exceptions.h"
#include "web/http_message.h"
#include "web/proxy_prefs.h"
#include "web/recent_responses.h"
#include "web/simple_url_fetcher.h"
#include "web/testing/test_origin.h"

namespace pellam::web {
namespace {

using testing::OriginAction;
using testing::TestOrigin;

// Parses text as a request. The lambda keeps its place in at, and once the text is used up it
// returns 0, which tells Read the input has ended.
HttpMessage Request(const std::string& text) {
  HttpMessage m;
  std::size_t at = 0;
  m.Read(
      [&](std::span<char> b) {
        const std::size_t n = std::min(b.size(), text.size() - at);
        std::copy_n(text.data() + at, n, b.data());
        at += n;
        return n;
      },
      HttpMessage::Kind::kRequest);
  return m;
}

OriginRequest Simple(const TestOrigin& origin, const std::string& path) {
  OriginRequest r;
  r.host = "127.0.0.1";
  r.port = origin.port();
  r.head = "GET " + path + " HTTP/1.0\r\nConnection: close\r\n\r\n";
  return r;
}

// Offsets count from the start of the response, not of what is still held, so after a DropBefore
// the copy starts at begin() rather than at 0.
std::string AllOf(const ResponseBytes& bytes) {
  std::string out(bytes.end() - bytes.begin(), '\0');
  EXPECT_EQ(bytes.CopyOut(bytes.begin(), out), out.size());
  return out;
}

std::string ReadAll(FetchAgent& agent) {
  std::string out;
  char block[1000];
  // The bytes gathered so far are the next offset, so each caller keeps its own place and several
  // can read one agent. A return of 0 ends the loop; a failed fetch leaves it by an exception.
  for (std::size_t n; (n = agent.Read(out.size(), block)) != 0;) out.append(block, n);
  return out;
}

TEST(FetchTest, ACutResponseIsAFailureNotAWholePage) {
  TestOrigin origin([](const std::string&, const std::string&) {
    return OriginAction{"HTTP/1.0 200 OK\r\n\r\npart of a page", true};
  });
  const auto recent = std::make_shared<RecentResponses>();
  auto agent = FetchAgent::Start("k", Simple(origin, "/"), {}, recent);
  recent->Offer(agent);
  EXPECT_THROW(ReadAll(*agent), ConnectException);
  EXPECT_FALSE(recent->Take("k"));  // nothing cut is kept for reuse
}

TEST(FetchTest, EveryReaderOfASharedFetchIsWoken) {
  std::promise<void> go;
  std::shared_future<void> released = go.get_future().share();
  const std::string body(300000, 'b');
  TestOrigin origin([&](const std::string&, const std::string&) {
    released.wait();
    return OriginAction{TestOrigin::Response("text/html", body)};
  });
  auto agent = FetchAgent::Start("k", Simple(origin, "/"), {}, nullptr);
  // Start counts one reader already, as a later test shows when a single RemoveReader gives 0;
  // this adds the second.
  agent->AddReader();
  std::string first, second;
  std::thread a([&] { first = ReadAll(*agent); });
  std::thread b([&] { second = ReadAll(*agent); });
  go.set_value();
  a.join();
  b.join();
  EXPECT_EQ(first, TestOrigin::Response("text/html", body));
  EXPECT_EQ(second, first);
}

// A fetch kept by the table goes on in the background; when the proxy ends
// and its table with it first, the fetch still ends cleanly.
TEST(FetchTest, AFetchOutlivingItsTableEndsWithoutIt) {
  std::promise<void> go;
  std::shared_future<void> released = go.get_future().share();
  TestOrigin origin([&](const std::string&, const std::string&) {
    released.wait();
    return OriginAction{TestOrigin::Response("text/html", "late page")};
  });
  auto recent = std::make_shared<RecentResponses>();
  auto agent = FetchAgent::Start("k", Simple(origin, "/"), {}, recent);
  recent->Offer(agent);  // kept: a worker thread finishes it
  // The origin is still held back here, so the test drops its reference to the table while the
  // fetch is unfinished.
  recent.reset();
  go.set_value();
  EXPECT_EQ(ReadAll(*agent), TestOrigin::Response("text/html", "late page"));
}

TEST(FetchTest, ASilentOriginTimesOutAndAbortWakesReaders) {
  TestOrigin origin([](const std::string&, const std::string&) {
    return OriginAction{{}, false, true};
  });
  FetchLimits quick;
  // Only the first fetch gets the short limit. The second runs with the defaults, so what ends it
  // is Abort, and the exception type tells the two apart.
  quick.idle = std::chrono::milliseconds(200);
  auto timed = FetchAgent::Start("k", Simple(origin, "/"), quick, nullptr);
  EXPECT_THROW(ReadAll(*timed), TimeoutException);
  auto stopped = FetchAgent::Start("k", Simple(origin, "/"), {}, nullptr);
  std::thread reader([&] { EXPECT_THROW(ReadAll(*stopped), ConnectException); });
  stopped->Abort();
  reader.join();
}

TEST(FetchTest, KeptResponsesAreReusedOnceAndOnlyWithinTheWindow) {
  TestOrigin origin([](const std::string&, const std::string&) {
    return OriginAction{TestOrigin::Response("text/html", "page")};
  });
  const auto recent = std::make_shared<RecentResponses>(std::chrono::minutes(5));
  {
    auto agent = FetchAgent::Start("k", Simple(origin, "/"), {}, recent);
    recent->Offer(agent);
    ReadAll(*agent);
  }
  // The agent may still be handing its bytes to the table.
  std::optional<RecentResponses::Reuse> kept = recent->Take("k");
  ASSERT_TRUE(kept);
  // Take hands over either the agent, if it still has the bytes, or the bytes themselves,
  // depending on which side was quicker; both must give the same text.
  const std::string bytes = kept->agent ? ReadAll(*kept->agent) : AllOf(*kept->bytes);
  EXPECT_EQ(bytes, TestOrigin::Response("text/html", "page"));
  EXPECT_FALSE(recent->Take("k"));

  const auto brief = std::make_shared<RecentResponses>(std::chrono::milliseconds(1));
  auto agent = FetchAgent::Start("k", Simple(origin, "/"), {}, brief);
  brief->Offer(agent);
  ReadAll(*agent);
  while (brief->Holds(agent.get())) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(brief->Take("k"));
}

TEST(FetchTest, ResponseBytesAreReadAcrossBlocksAndLetGoBlockByBlock) {
  constexpr std::size_t kBlock = ResponseBytes::kBlockSize;
  std::string text(3 * kBlock + 100, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 13 % 251);
  ResponseBytes bytes;
  // Pieces that straddle the block edges.
  for (std::size_t at = 0, step = 1; at < text.size(); at += step, step = step * 3 + 7) {
    // The pieces grow as 1, 10, 37, 118 and so on; substr shortens the last one to what is left.
    bytes.Append(std::string_view(text).substr(at, step));
  }
  ASSERT_EQ(bytes.end(), text.size());
  EXPECT_EQ(AllOf(bytes), text);
  char out[kBlock + 20];
  // The read runs from kBlock - 10 to 2 * kBlock + 10, so it takes the last 10 bytes of the first
  // block, the whole second and the first 10 of the third.
  EXPECT_EQ(bytes.CopyOut(kBlock - 10, out), sizeof out);
  EXPECT_EQ(std::string(out, sizeof out), text.substr(kBlock - 10, sizeof out));
  EXPECT_EQ(bytes.CopyOut(text.size() - 5, out), 5u);
  EXPECT_EQ(bytes.CopyOut(text.size(), out), 0u);

  bytes.DropBefore(kBlock - 1);  // within the first block: kept
  EXPECT_EQ(bytes.begin(), 0u);
  // Only whole blocks go: 2 * kBlock + 5 lies in the third block, so the first two are dropped and
  // begin() stops at that block's edge.
  bytes.DropBefore(2 * kBlock + 5);
  EXPECT_EQ(bytes.begin(), 2 * kBlock);
  EXPECT_EQ(bytes.CopyOut(kBlock, out), 0u);  // let go
  EXPECT_EQ(bytes.CopyOut(2 * kBlock + 5, out), sizeof out);
  EXPECT_EQ(std::string(out, sizeof out), text.substr(2 * kBlock + 5, sizeof out));
  bytes.DropBefore(text.size());  // the last block, not full, stays
  EXPECT_EQ(bytes.begin(), 3 * kBlock);
  bytes.Append("more");
  EXPECT_EQ(bytes.end(), text.size() + 4);
  // What is left is the 100 bytes of the last block and the 4 appended; end() still counts from
  // the response's start.
  EXPECT_EQ(AllOf(bytes), text.substr(3 * kBlock) + "more");
}

// A kept response is handed over as the very bytes the fetch read, and let
// go as soon as its window ends, with no further call on the table.
TEST(FetchTest, AKeptResponseIsSharedAndLetGoWhenItsWindowEnds) {
  TestOrigin origin([](const std::string&, const std::string&) {
    return OriginAction{TestOrigin::Response("text/html", std::string(100000, 'k'))};
  });
  const auto recent = std::make_shared<RecentResponses>(std::chrono::minutes(5));
  auto agent = FetchAgent::Start("k", Simple(origin, "/"), {}, recent);
  ASSERT_TRUE(recent->Offer(agent));
  ReadAll(*agent);
  while (recent->Holds(agent.get())) std::this_thread::yield();
  const std::weak_ptr<const ResponseBytes> read = agent->Bytes();
  std::optional<RecentResponses::Reuse> kept = recent->Take("k");
  ASSERT_TRUE(kept && kept->bytes);
  EXPECT_EQ(kept->bytes, read.lock());

  const auto brief = std::make_shared<RecentResponses>(std::chrono::milliseconds(50));
  agent = FetchAgent::Start("k", Simple(origin, "/"), {}, brief);
  ASSERT_TRUE(brief->Offer(agent));
  ReadAll(*agent);
  while (brief->Holds(agent.get())) std::this_thread::yield();
  const std::weak_ptr<const ResponseBytes> expiring = agent->Bytes();
  // The agent shares ownership of the bytes and has to go first, or they could not expire.
  agent.reset();
  // Only the table holds the bytes now; it lets them go by itself.
  for (int i = 0; i < 60000 && !expiring.expired(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(expiring.expired());
}

// A response past the table's limit gives its slot up and streams on to its
// reader whole; one that nobody reads any more ends there.
TEST(FetchTest, AResponsePastTheLimitIsNotKept) {
  // At 300003 bytes the body is past the table's 100000, and the ending shows that the part after
  // the limit arrived too.
  const std::string body = std::string(300000, 'b') + "end";
  TestOrigin origin([&](const std::string&, const std::string&) {
    return OriginAction{TestOrigin::Response("text/html", body)};
  });
  const auto recent =
      std::make_shared<RecentResponses>(std::chrono::minutes(5), 5, std::uint64_t{100000});
  auto agent = FetchAgent::Start("k", Simple(origin, "/"), {}, recent);
  ASSERT_TRUE(recent->Offer(agent));
  EXPECT_EQ(ReadAll(*agent), TestOrigin::Response("text/html", body));
  EXPECT_FALSE(recent->Holds(agent.get()));
  EXPECT_FALSE(recent->Take("k"));

  auto unread = FetchAgent::Start("u", Simple(origin, "/"), {}, recent);
  ASSERT_TRUE(recent->Offer(unread));
  // With no reader left only the table's interest keeps this fetch going; once the response passes
  // the limit and the slot is given up, the fetch ends and later reads throw.
  EXPECT_EQ(unread->RemoveReader(), 0);  // the browser went away after a redirect
  while (recent->Holds(unread.get())) std::this_thread::yield();
  EXPECT_FALSE(recent->Take("u"));
  EXPECT_THROW(ReadAll(*unread), ConnectException);
}

TEST(FetchTest, StreamingKeepsEveryByteInOrder) {
  std::string body(9 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
  TestOrigin origin([&](const std::string&, const std::string&) {
    return OriginAction{TestOrigin::Response("application/octet-stream", body)};
  });
  auto agent = FetchAgent::Start("k", Simple(origin, "/"), {}, nullptr);
  agent->SetStreaming();
  EXPECT_EQ(ReadAll(*agent), TestOrigin::Response("application/octet-stream", body));
}

TEST(FetchTest, TheOriginGetsAPlainHttp10RequestWithoutHopByHopHeaders) {
  const HttpMessage request = Request(
      "GET http://TranslatePage|example.com:8080/a?b HTTP/1.1\r\n"
      "Host: TranslatePage|example.com:8080\r\nProxy-Connection: keep-alive\r\n"
      "Connection: keep-alive, X-Private\r\nX-Private: secret\r\nKeep-Alive: 300\r\n"
      "Accept-Encoding: gzip\r\nTE: trailers\r\nUpgrade: h2c\r\nCookie: c=1\r\n"
      "Proxy-Authorization: Basic eA==\r\n\r\n");
  // The command before the bar and the scheme are taken off, and the version drops to 1.0.
  // X-Private goes because Connection names it; Accept-Encoding goes too, so the origin is not
  // offered gzip.
  const OriginRequest out = SimpleUrlFetcher::BuildOriginRequest(request, {}, {});
  EXPECT_EQ(out.host, "example.com");
  EXPECT_EQ(out.port, 8080);
  EXPECT_EQ(out.head,
            "GET /a?b HTTP/1.0\r\nHost: example.com:8080\r\nCookie: c=1\r\n"
            "Connection: close\r\n\r\n");

  RequestBody body;
  body.length = 5;
  const OriginRequest post = SimpleUrlFetcher::BuildOriginRequest(
      Request("POST http://h/p HTTP/1.0\r\nContent-Length: 5\r\n\r\n"), std::move(body), {});
  EXPECT_EQ(post.head,
            "POST /p HTTP/1.0\r\nHost: h\r\nContent-Length: 5\r\nConnection: close\r\n\r\n");
}

TEST(FetchTest, TheOuterProxyIsUsedUnlessExcludedAndNeverThisProxy) {
  // BuildOriginRequest is passed no preferences, so it reads the ones stored here; the last line
  // of the test turns the outer proxy off again for whatever runs next.
  HttpProxyMainPrefFile prefs;
  ASSERT_EQ(prefs.SetDWORD("GoThroughOuterProxy", 1), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetString("OuterProxyName", "outer.example"), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetDWORD("OuterProxyPort", 3128), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetString("OuterProxyExclude", "intra.example"), ERROR_SUCCESS);
  const OriginRequest via = SimpleUrlFetcher::BuildOriginRequest(
      Request("GET http://www.example.com:81/x HTTP/1.0\r\n\r\n"), {}, {});
  EXPECT_EQ(via.host, "outer.example");
  EXPECT_EQ(via.port, 3128);
  // A proxy needs the full URL in the request line, where an origin gets only the path.
  EXPECT_TRUE(via.head.starts_with("GET http://www.example.com:81/x HTTP/1.0\r\n"));
  const OriginRequest direct = SimpleUrlFetcher::BuildOriginRequest(
      Request("GET http://a.intra.example/x HTTP/1.0\r\n\r\n"), {}, {});
  EXPECT_EQ(direct.host, "a.intra.example");

  ASSERT_EQ(prefs.SetString("OuterProxyName", "127.0.0.1"), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetDWORD("OuterProxyPort", 8080), ERROR_SUCCESS);
  // Here the outer proxy's address is taken for this proxy's own. Sending to it would bring the
  // request back round, so it is refused with an exception.
  EXPECT_THROW(SimpleUrlFetcher::BuildOriginRequest(
                   Request("GET http://www.example.com/x HTTP/1.0\r\n\r\n"), {}, {}),
               FailedToConnectException);
  ASSERT_EQ(prefs.SetDWORD("GoThroughOuterProxy", 0), ERROR_SUCCESS);
}

}  // namespace
}  // namespace pellam::web
