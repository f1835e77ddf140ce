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

std::string ReadAll(FetchAgent& agent) {
  std::string out;
  char block[1000];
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
  recent.reset();
  go.set_value();
  EXPECT_EQ(ReadAll(*agent), TestOrigin::Response("text/html", "late page"));
}

TEST(FetchTest, ASilentOriginTimesOutAndAbortWakesReaders) {
  TestOrigin origin([](const std::string&, const std::string&) {
    return OriginAction{{}, false, true};
  });
  FetchLimits quick;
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
  const std::string bytes = kept->agent ? ReadAll(*kept->agent) : kept->bytes;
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
  HttpProxyMainPrefFile prefs;
  ASSERT_EQ(prefs.SetDWORD("GoThroughOuterProxy", 1), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetString("OuterProxyName", "outer.example"), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetDWORD("OuterProxyPort", 3128), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetString("OuterProxyExclude", "intra.example"), ERROR_SUCCESS);
  const OriginRequest via = SimpleUrlFetcher::BuildOriginRequest(
      Request("GET http://www.example.com:81/x HTTP/1.0\r\n\r\n"), {}, {});
  EXPECT_EQ(via.host, "outer.example");
  EXPECT_EQ(via.port, 3128);
  EXPECT_TRUE(via.head.starts_with("GET http://www.example.com:81/x HTTP/1.0\r\n"));
  const OriginRequest direct = SimpleUrlFetcher::BuildOriginRequest(
      Request("GET http://a.intra.example/x HTTP/1.0\r\n\r\n"), {}, {});
  EXPECT_EQ(direct.host, "a.intra.example");

  ASSERT_EQ(prefs.SetString("OuterProxyName", "127.0.0.1"), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetDWORD("OuterProxyPort", 8080), ERROR_SUCCESS);
  EXPECT_THROW(SimpleUrlFetcher::BuildOriginRequest(
                   Request("GET http://www.example.com/x HTTP/1.0\r\n\r\n"), {}, {}),
               FailedToConnectException);
  ASSERT_EQ(prefs.SetDWORD("GoThroughOuterProxy", 0), ERROR_SUCCESS);
}

}  // namespace
}  // namespace pellam::web
