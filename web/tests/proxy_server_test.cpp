/*
 * Runs a ProxyServer on loopback sockets between raw requests or an HttpClient on one side and a
 * TestOrigin on the other, and judges it by the bytes that come back and by what the origin saw.
 * The fixture starts a proxy for each test; StartProxy replaces it when a test needs other limits,
 * while the page cache, the recent responses and the origin stay. Because those are shared, one
 * request's fetch can serve a later one, so several tests compare the origin's request count
 * before and after. Tunnel tests talk to an EchoHost thread instead. Initial modes and tunnel
 * ports are set through stored preferences, which outlast the object that sets them and so are
 * deleted again.
 */
#include "web/proxy_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "platform/net/http_client.h"
#include "platform/net/net_exception.h"
#include "platform/net/socket_io.h"
#include "platform/net/tcp_listener.h"
#include "platform/text/utf.h"
#include "web/page_cache_store.h"
#include "web/proxy_prefs.h"
#include "web/recent_responses.h"
#include "web/testing/test_origin.h"

namespace pellam::web {
namespace {

using std::chrono::milliseconds;
using testing::OriginAction;
using testing::TestOrigin;

// Byte i is (i * 131 + seed) % 256, so seed 1 starts with 1, 132, 7. As 131 is odd, each run of
// 256 holds every byte value once, zeros and line ends included, which shows up a relay that
// treats a body as text.
std::string Pattern(std::size_t size, int seed) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + seed) % 256);
  return out;
}

// An absolute http URL read as strictly as browsers read hosts (RFC 3986):
// "http://", a host that is a registered name of letters, digits and
// "-._~!$&'()*+,;=" or an IP literal in brackets, an optional port from 1
// to 65535, a path of visible ASCII. Empty when it is one, else the fault.
std::string StrictHttpUrlFault(std::string_view url) {
  if (!url.starts_with("http://")) return "not an http URL";
  url.remove_prefix(7);
  // Without a slash, question mark or hash the search gives npos, and the authority is the whole
  // rest with an empty path.
  const std::string_view authority = url.substr(0, url.find_first_of("/?#"));
  const std::string_view path = url.substr(authority.size());
  std::string_view host = authority;
  std::string_view port;
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return "unclosed IP literal";
    // The first character outside the hex digits, colon and dot has to be the closing bracket
    // itself. In "[::1]" both searches give 4; in "[::x]" this one stops at 3.
    if (host.find_first_not_of("0123456789abcdefABCDEF:.", 1) != close) return "bad IP literal";
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!port.empty() && !port.starts_with(':')) return "junk after the IP literal";
    if (!port.empty()) port.remove_prefix(1);
  } else {
    // The last colon splits off the port. An IPv6 address without brackets does not get through:
    // "::1" leaves ":" as its host, and a colon is not in the set below.
    const auto colon = host.rfind(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    constexpr std::string_view kRegName =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!$&'()*+,;=";
    if (host.empty() || host.find_first_not_of(kRegName) != std::string_view::npos)
      return "invalid character in the host \"" + std::string(host) + "\"";
  }
  // The order of the tests matters: std::stoi throws on text without digits and on numbers too
  // large for an int, so it runs only on one to five digits. An empty port, as in "host:", passes.
  if (!port.empty() &&
      (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos ||
       std::stoi(std::string(port)) == 0 || std::stoi(std::string(port)) > 65535))
    return "bad port";
  for (char c : path) {
    // Where char is signed, bytes from 0x80 up are negative and fall under the first comparison;
    // where it is unsigned, the second one catches them.
    if (c <= ' ' || c >= 0x7F) return "invalid character in the path";
  }
  return {};
}

// The Location line of an answer, "" when it has none.
std::string LocationOf(const std::string& answer) {
  const auto at = answer.find("\r\nLocation: ");
  if (at == std::string::npos) return {};
  // Twelve is the length of the line end plus "Location: ", so the value starts right behind them
  // and runs to the next line end.
  const auto start = at + 12;
  return answer.substr(start, answer.find("\r\n", start) - start);
}

// The origin of most tests: pages, images, an echo for posts, a silent path
// and one that breaks off.
OriginAction Serve(const std::string& head, const std::string& body) {
  // The spaces on both sides make the match cover the whole request target: "GET /page HTTP/1.0"
  // matches, while "/page2" or an absolute URL ending in "/page" does not. The proxy therefore has
  // to send the origin a bare path.
  auto path_is = [&](const char* p) {
    return head.find(std::string(" ") + p + " ") != std::string::npos;
  };
  if (path_is("/page"))
    return {TestOrigin::Response("text/html", "<html>" + std::string(4090, 'p') + "</html>")};
  if (path_is("/image")) return {TestOrigin::Response("image/png", Pattern(100 * 1024, 1))};
  if (path_is("/echo")) return {TestOrigin::Response("application/octet-stream", body)};
  if (path_is("/big"))
    return {TestOrigin::Response("application/octet-stream", Pattern(8 << 20, 2))};
  // 12 MiB of text/html, the one page here that is too large for the proxy to keep for a
  // translation.
  if (path_is("/huge")) return {TestOrigin::Response("text/html", Pattern(12 << 20, 4))};
  // Gives no response, so a request for it lasts until the idle limit or a Stop ends it.
  if (path_is("/silent")) return {{}, false, true};
  if (path_is("/cookies")) {
    return {
        "HTTP/1.0 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nKeep-Alive: 5\r\n"
        "Content-Length: 2\r\n\r\nok"};
  }
  return {TestOrigin::Response("text/plain", "missing", "404 Not Found")};
}

class ProxyServerTest : public ::testing::Test {
 protected:
  // The proxy's own time limits by default, so that a busy machine never
  // makes an ordinary request time out; tests of the limits use short ones.
  void SetUp() override { StartProxy({}); }

  // Ends the running proxy before the new one starts. The new one has another port as a rule, so
  // proxy_address() has to be asked again after this call.
  void StartProxy(const ProxyLimits& limits) {
    proxy_.reset();
    ProxyOptions options;
    // Port 0 lets the system pick a free port, so one try is enough and test runs side by side do
    // not collide.
    options.first_port = 0;
    options.ports_to_try = 1;
    options.limits = limits;
    options.cache = &cache_;
    options.recent = recent_;
    proxy_ = std::make_unique<ProxyServer>(options);
  }

  // Limits of 300 ms for the browser's head and for an origin's silence, for tests that have to
  // run into them.
  static ProxyLimits Short() {
    ProxyLimits limits;
    limits.header = milliseconds(300);
    limits.fetch.idle = milliseconds(300);
    return limits;
  }

  std::string proxy_address() const { return "127.0.0.1:" + std::to_string(proxy_->port()); }
  std::string origin_host() const { return "127.0.0.1:" + std::to_string(origin_.port()); }

  // Sends `request` on a new connection and returns everything the proxy
  // sent back until it closed.
  std::string Exchange(const std::string& request) {
    // Keeps its sending side open and reads without a deadline, so it returns only when the proxy
    // closes the connection. An unfinished request is held for the proxy's own header limit.
    UniqueFd fd = ConnectTcp("127.0.0.1", proxy_->port(), kNoDeadline);
    SendAll(fd.get(), request, kNoDeadline);
    std::string answer;
    char block[16384];
    // A connection closed with unread request bytes can end in a reset instead of a normal end.
    // What arrived before it stays in `answer`.
    try {
      for (std::size_t n; (n = ReceiveSome(fd.get(), block, kNoDeadline)) != 0;)
        answer.append(block, n);
    } catch (const NetException&) {
      // A reset after the answer.
    }
    return answer;
  }

  // The proxy gets the plain address of this store. Members are destroyed in reverse order, so
  // proxy_, declared last, is gone before the store and the origin are.
  PageCacheStore cache_;
  std::shared_ptr<RecentResponses> recent_ = std::make_shared<RecentResponses>();
  TestOrigin origin_{Serve};
  std::unique_ptr<ProxyServer> proxy_;
};

TEST_F(ProxyServerTest, PagesImagesAndPostsArriveByteExact) {
  HttpClient client(proxy_address());
  const HttpResponse page = client.Get(origin_.Url("/page"));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<html>" + std::string(4090, 'p') + "</html>");
  const HttpResponse image = client.Get(origin_.Url("/image"));
  EXPECT_EQ(image.Header("content-type"), "image/png");
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 100 KiB binary strings on a
  // mismatch.
  EXPECT_TRUE(image.body == Pattern(100 * 1024, 1));
  const std::string posted = Pattern(3 << 20, 3);
  const HttpResponse echo = client.Send({"POST", origin_.Url("/echo"), {}, posted});
  EXPECT_EQ(echo.status, 200);
  EXPECT_TRUE(echo.body == posted) << echo.body.substr(0, 200);
  EXPECT_EQ(client.Get(origin_.Url("/nothing")).status, 404);

  // Every Set-Cookie line reaches the browser; the origin's hop-by-hop
  // headers do not.
  const HttpResponse cookies = client.Get(origin_.Url("/cookies"));
  int set_cookies = 0;
  // The headers are walked one by one, since a lookup by name could not show that both lines came
  // through. Two cookies merged into one line would count as 1.
  for (const auto& [name, value] : cookies.headers) set_cookies += name == "Set-Cookie";
  EXPECT_EQ(set_cookies, 2);
  EXPECT_FALSE(cookies.Header("keep-alive"));

  // The origin saw plain HTTP/1.0 requests closing their connection.
  for (const std::string& head : origin_.heads()) {
    // These hold for the requests of this whole test, the 3 MiB post included. Proxy-Connection
    // speaks to the proxy alone and must not travel on.
    EXPECT_NE(head.find(" HTTP/1.0\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("Proxy-Connection"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nConnection: close\r\n"), std::string::npos) << head;
  }
}

TEST_F(ProxyServerTest, SilentAndSlowBrowsersAreAnsweredWithATimeout) {
  StartProxy(Short());
  EXPECT_TRUE(Exchange("").starts_with("HTTP/1.0 408 "));
  // A browser that sends its head a byte at a time never finishes it.
  UniqueFd fd = ConnectTcp("127.0.0.1", proxy_->port(), kNoDeadline);
  // The head has more than 100,000 bytes at 20 ms each, over half an hour, so the 300 ms limit
  // strikes after about 15 of them. Since no pause comes near 300 ms, the limit has to cover the
  // head as a whole. A thread sends, because the answer has to be read meanwhile.
  std::thread dribbler([&] {
    try {
      for (char c : "GET http://example.com/ HTTP/1.0\r\nX-Slow: " + std::string(100000, 'z')) {
        SendAll(fd.get(), std::string_view(&c, 1), kNoDeadline);
        std::this_thread::sleep_for(milliseconds(20));
      }
    } catch (const NetException&) {
      // The proxy gave up on it.
    }
  });
  std::string answer;
  char block[4096];
  try {
    for (std::size_t n; (n = ReceiveSome(fd.get(), block, kNoDeadline)) != 0;)
      answer.append(block, n);
  } catch (const NetException&) {
  }
  ::shutdown(fd.get(), SHUT_RDWR);
  // The shutdown before this makes a pending or later SendAll fail, so the thread leaves through
  // its catch. Without it the join could last as long as the dribbling, and `fd` must outlive the
  // thread that uses it.
  dribbler.join();
  EXPECT_TRUE(answer.starts_with("HTTP/1.0 408 ")) << answer;
}

TEST_F(ProxyServerTest, OriginFailuresGetGatewayStatusesWithACharset) {
  StartProxy(Short());
  std::uint16_t closed;
  {
    // Takes a free port and gives it back at the end of the block, which leaves a port number that
    // refuses connections.
    TcpListener gone(0, 1);
    closed = gone.port();
  }
  // Three ways to fail: an origin that accepts and stays silent gives 504, while a refused
  // connection and a name that cannot resolve (".invalid" is reserved for that) give 502.
  struct Case {
    std::string url;
    std::string status;
  } cases[] = {
      {origin_.Url("/silent"), "HTTP/1.0 504 "},
      {"http://127.0.0.1:" + std::to_string(closed) + "/", "HTTP/1.0 502 "},
      {"http://no-such-host.invalid/", "HTTP/1.0 502 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string answer = Exchange("GET " + c.url + " HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(answer.starts_with(c.status)) << answer.substr(0, 80);
    EXPECT_NE(answer.find("Content-Type: text/html; charset=UTF-8\r\n"), std::string::npos);
    // The same words are expected in all three answers, also where nothing timed out; only the
    // status tells the cases apart.
    EXPECT_NE(answer.find("Connection Timed Out"), std::string::npos);
  }
}

TEST_F(ProxyServerTest, OverLongAndMalformedRequestsAreRefused) {
  // Each filler line has 112 bytes and would be fine alone, so it is the total of 70,000 bytes
  // that brings the 431.
  std::string many_headers = "GET " + origin_.Url("/page") + " HTTP/1.0\r\n";
  while (many_headers.size() < 70000) many_headers += "X-Filler: " + std::string(100, 'f') + "\r\n";
  // The chunked post states no Content-Length and gets 411. "GET /" names neither a host nor a
  // command, so there is nothing to fetch and it gets 400.
  struct Case {
    std::string request;
    std::string status;
  } cases[] = {
      {"GET " + origin_.Url("/" + std::string(9000, 'u')) + " HTTP/1.0\r\n\r\n", "414"},
      {many_headers + "\r\n", "431"},
      {"POST " + origin_.Url("/echo") + " HTTP/1.0\r\nContent-Length: 12x\r\n\r\n", "400"},
      {"POST " + origin_.Url("/echo") + " HTTP/1.0\r\nContent-Length: -1\r\n\r\n", "400"},
      {"POST " + origin_.Url("/echo") + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "411"},
      {"GET / HTTP/1.0\r\n\r\n", "400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 60));
    const std::string answer = Exchange(c.request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.0 " + c.status + " ")) << answer.substr(0, 80);
  }
  // Each request has to be turned down before the proxy contacts the origin, even where the URL is
  // a good one.
  EXPECT_EQ(origin_.requests(), 0);
}

TEST_F(ProxyServerTest, AClientOfAnotherUserIsRefusedBeforeItsRequestIsRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // getpwnam returns a pointer to static storage, so the numbers are copied out before the fork.
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  // Built before the fork, because the child must not allocate: another thread may have held the
  // allocator's lock at that moment.
  const std::string request = "GET " + origin_.Url("/page") + " HTTP/1.0\r\n\r\n";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only system calls from here on: the parent has threads.
    ::close(out[0]);
    // The group goes first, since after setuid the process no longer has the right to change it.
    // The exit codes 2 and 3 tell from the parent's message which step failed.
    if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(proxy_->port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) ::_exit(3);
    (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char block[4096];
    for (ssize_t n; (n = ::recv(fd, block, sizeof block, 0)) > 0;) (void)!::write(out[1], block, n);
    ::_exit(0);
  }
  ::close(out[1]);
  std::string answer;
  char block[4096];
  // The read returns 0 only when no write end of the pipe is open. That is why the parent closed
  // its own copy first; otherwise this loop would not end.
  for (ssize_t n; (n = ::read(out[0], block, sizeof block)) > 0;) answer.append(block, n);
  ::close(out[0]);
  int status = 0;
  // Waits only after the pipe is drained, since a child blocked on a full pipe would never exit.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Refused with 403, or cut off before even that arrived; never served.
  if (!answer.empty()) {
    EXPECT_TRUE(answer.starts_with("HTTP/1.0 403 ")) << answer.substr(0, 80);
  }
  EXPECT_EQ(origin_.requests(), 0);
  // This user is still served.
  EXPECT_EQ(HttpClient(proxy_address()).Get(origin_.Url("/page")).status, 200);
}

TEST_F(ProxyServerTest, StopEndsEveryConnectionAndReturns) {
  ProxyOptions patient;
  patient.first_port = 0;
  // With limits of ten minutes the proxy cannot have timed these connections out, so it is Stop
  // that ends them.
  patient.limits.header = std::chrono::minutes(10);
  patient.limits.fetch.idle = std::chrono::minutes(10);
  ProxyServer proxy(patient);
  UniqueFd silent = ConnectTcp("127.0.0.1", proxy.port(), kNoDeadline);
  UniqueFd waiting = ConnectTcp("127.0.0.1", proxy.port(), kNoDeadline);
  SendAll(waiting.get(), "GET " + origin_.Url("/silent") + " HTTP/1.0\r\n\r\n", kNoDeadline);
  while (origin_.requests() == 0 || proxy.live_connections() < 2) std::this_thread::yield();
  // The loop before this makes sure that both connections are being handled and that one fetch has
  // reached the origin. Stopping earlier could miss the states this test is about.
  proxy.Stop();
  EXPECT_EQ(proxy.live_connections(), 0u);
  char block[64];
  // The silent connection ends with nothing sent on it, not even a 408 page.
  EXPECT_EQ(ReceiveSome(silent.get(), block, kNoDeadline), 0u);
}

TEST_F(ProxyServerTest, StopEndsAFetchThatIsStillConnecting) {
  // A listener with a full queue that never accepts drops further
  // handshakes: a connection to it stays unfinished.
  TcpListener full(0, 1, 0);
  std::vector<UniqueFd> held;
  // Keeps opening connections until one is not completed within 300 ms, the sign that the queue is
  // full. The finished ones stay in `held`, so that they go on filling it.
  for (bool dropped = false; !dropped;) {
    try {
      held.push_back(ConnectTcp("127.0.0.1", full.port(), DeadlineAfter(milliseconds(300))));
    } catch (const TimeoutException&) {
      dropped = true;
    }
  }
  ProxyOptions patient;
  patient.first_port = 0;
  // Only the connect limit is raised, since the fetch never gets as far as sending its request.
  patient.limits.fetch.connect = std::chrono::minutes(10);
  ProxyServer proxy(patient);
  UniqueFd browser = ConnectTcp("127.0.0.1", proxy.port(), kNoDeadline);
  SendAll(browser.get(),
          "GET http://127.0.0.1:" + std::to_string(full.port()) + "/ HTTP/1.0\r\n\r\n",
          kNoDeadline);
  while (proxy.live_connections() < 1) std::this_thread::yield();
  proxy.Stop();  // would wait for the ten-minute connect limit
  EXPECT_EQ(proxy.live_connections(), 0u);
}

TEST_F(ProxyServerTest, ABindFailureIsReportedAndATakenPortIsSkipped) {
  // Goes on listening to the end of the test, so the first port stays taken in both parts.
  TcpListener taken(0, 1);
  ProxyOptions options;
  options.first_port = taken.port();
  options.ports_to_try = 1;
  // With a single try and that port taken, the constructor itself has to throw.
  EXPECT_THROW(ProxyServer{options}, NetException);
  // Now the search may go on upwards: if 40000 is taken, the proxy should end up on a port above
  // it. When none of the 50 is free the test is skipped, as that says nothing about the proxy.
  options.ports_to_try = 50;
  try {
    ProxyServer next(options);
    EXPECT_GT(next.port(), taken.port());
  } catch (const NetException&) {
    GTEST_SKIP() << "no free port above " << taken.port();
  }
}

TEST_F(ProxyServerTest, ABrowserThatLeavesMidAnswerDoesNotHarmTheProxy) {
  // With the default action a write to a closed connection would kill the whole test process, so
  // the proxy has to keep the signal from arising by itself.
  ASSERT_NE(::signal(SIGPIPE, SIG_DFL), SIG_ERR);
  for (int i = 0; i < 3; ++i) {
    UniqueFd fd = ConnectTcp("127.0.0.1", proxy_->port(), kNoDeadline);
    SendAll(fd.get(), "GET " + origin_.Url("/big") + " HTTP/1.0\r\n\r\n", kNoDeadline);
    char block[1024];
    // One successful read shows that the answer has begun. The descriptor then closes at the end
    // of the loop body, with most of the 8 MiB still unsent or unread.
    ASSERT_GT(ReceiveSome(fd.get(), block, kNoDeadline), 0u);
  }
  while (proxy_->live_connections() != 0) std::this_thread::yield();
  // Reached only once all three connections are gone, so a handler stuck on a departed browser
  // would keep the loop above from ending.
  EXPECT_EQ(HttpClient(proxy_address()).Get(origin_.Url("/page")).status, 200);
}

TEST_F(ProxyServerTest, TranslationCommandsFailCleanlyOnPagesAndRelayTheRest) {
  // Here the host field carries a direction, a command and then the real host, split by '|'. The
  // page needs an engine, which the test does not have, hence the 500.
  const std::string page = Exchange("GET http://Japanese_to_English-2|TranslatePage|" +
                                    origin_host() + "/page HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(page.starts_with("HTTP/1.0 500 ")) << page.substr(0, 80);
  EXPECT_NE(page.find("charset=UTF-8"), std::string::npos);
  EXPECT_NE(page.find("Failed to start the Translation Engine"), std::string::npos);

  const std::string image =
      Exchange("GET http://f|translatepage|" + origin_host() + "/image HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(image.starts_with("HTTP/1.0 200 OK\r\n"));
  // The match starts at the blank line, so the image is complete and has nothing added in front or
  // behind, although a translation command asked for it.
  EXPECT_TRUE(image.ends_with("\r\n\r\n" + Pattern(100 * 1024, 1)));

  const std::string untranslated =
      Exchange("GET http://UnTranslated|" + origin_host() + "/page HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(untranslated.starts_with("HTTP/1.0 200 OK\r\n"));
  EXPECT_TRUE(untranslated.ends_with("</html>"));

  // The origin saw neither the command nor the direction.
  for (const std::string& head : origin_.heads()) {
    // The Host line has to be rebuilt from the last part of the host field alone, or an origin
    // that picks its site by Host would not know the name.
    EXPECT_NE(head.find("\r\nHost: " + origin_host() + "\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find('|'), std::string::npos) << head;
  }
}

TEST_F(ProxyServerTest, AnInitialModeRedirectsAndTheTranslationReusesTheFetchOnce) {
  HttpProxyMainPrefFile prefs;
  // The proxy has been running since SetUp, so this also shows that it notices a changed
  // preference without a restart.
  ASSERT_EQ(prefs.SetDWORD("InitialPageTranslation", kModeWholePage), ERROR_SUCCESS);
  const std::string redirect = Exchange("GET " + origin_.Url("/page") + " HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(redirect.starts_with("HTTP/1.0 302 ")) << redirect.substr(0, 80);
  // The redirect points at the proxy itself, with the command and the target in the path and not
  // in the host.
  const std::string location =
      "http://" + proxy_address() + "/TranslatePage|" + origin_host() + "/page";
  EXPECT_NE(redirect.find("Location: " + location + "\r\n"), std::string::npos) << redirect;
  // Images are relayed, never redirected.
  EXPECT_TRUE(
      Exchange("GET " + origin_.Url("/image") + " HTTP/1.0\r\n\r\n").starts_with("HTTP/1.0 200"));
  // The redirected page was fetched once already. The first command request uses that fetch and
  // leaves the count as it is; the same request again finds it used up and adds one.
  const int fetched = origin_.requests();
  Exchange("GET " + location + " HTTP/1.0\r\n\r\n");
  EXPECT_EQ(origin_.requests(), fetched);
  Exchange("GET " + location + " HTTP/1.0\r\n\r\n");
  EXPECT_EQ(origin_.requests(), fetched + 1);
  ASSERT_EQ(prefs.DeleteValue("InitialPageTranslation"), ERROR_SUCCESS);
}

TEST_F(ProxyServerTest, InitialModesRedirectToCommandUrlsThatBrowsersFollow) {
  // The host-field form that browsers refuse, as the checker sees it.
  ASSERT_NE(StrictHttpUrlFault("http://TranslatePage|" + origin_host() + "/page"), "");
  HttpProxyMainPrefFile prefs;
  struct Case {
    std::uint32_t mode;
    std::string command;  // "" when the page is relayed as it is
  } cases[] = {
      {kModeWholePage, "TranslatePage|"},
      {kModeInterlinear, "TranslatePageInterlinear|"},
      {kModeHeadsAndAnchors, "TranslatePageHAndA|"},
      {kModeLast, ""},  // the last page served was untranslated
      {kModeUntranslated, ""},
  };
  // The order counts for kModeLast: it comes after commands that ended in 500, and those are
  // expected not to pass as the last mode served.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(prefs.SetDWORD("InitialPageTranslation", c.mode), ERROR_SUCCESS);
    const std::string answer = Exchange("GET " + origin_.Url("/page") + " HTTP/1.1\r\n\r\n");
    if (c.command.empty()) {
      EXPECT_TRUE(answer.starts_with("HTTP/1.0 200 ")) << answer.substr(0, 80);
      continue;
    }
    EXPECT_TRUE(answer.starts_with("HTTP/1.0 302 ")) << answer.substr(0, 80);
    const std::string location = LocationOf(answer);
    EXPECT_EQ(location, "http://" + proxy_address() + "/" + c.command + origin_host() + "/page");
    EXPECT_EQ(StrictHttpUrlFault(location), "");
    // Followed the way a browser does: to the proxy as a web server, and
    // through the proxy (a browser that proxies loopback hosts too). Both
    // reach the command; it fails for want of an engine.
    const std::string path = location.substr(location.find('/', 7));
    // The first request has the form sent to a web server, the second the absolute form sent to a
    // proxy. Both name the proxy as Host, so the target can come only from the part behind the
    // command.
    for (const std::string& request :
         {"GET " + path + " HTTP/1.1\r\nHost: " + proxy_address() + "\r\n\r\n",
          "GET " + location + " HTTP/1.1\r\nHost: " + proxy_address() + "\r\n\r\n"}) {
      SCOPED_TRACE(request);
      const std::string followed = Exchange(request);
      EXPECT_TRUE(followed.starts_with("HTTP/1.0 500 ")) << followed.substr(0, 80);
      EXPECT_NE(followed.find("Failed to start the Translation Engine"), std::string::npos);
    }
  }
  ASSERT_EQ(prefs.DeleteValue("InitialPageTranslation"), ERROR_SUCCESS);
  // The origin was asked for the target's own host, never the proxy's.
  for (const std::string& head : origin_.heads()) {
    EXPECT_NE(head.find("\r\nHost: " + origin_host() + "\r\n"), std::string::npos) << head;
  }
}

TEST_F(ProxyServerTest, ABrowserFollowsTheRedirectToTheCommand) {
  const char* browser = nullptr;
  // The loop does not stop at a hit, so with both installed the second name is used.
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(name, X_OK) == 0) browser = name;
  }
  if (!browser) GTEST_SKIP() << "no Chromium on this machine";
  HttpProxyMainPrefFile prefs;
  ASSERT_EQ(prefs.SetDWORD("InitialPageTranslation", kModeWholePage), ERROR_SUCCESS);
  // "<-loopback>" sends the loopback origin through the proxy too.
  const std::string profile = ::testing::TempDir() + "/chromium-profile";
  // Passed to a shell by popen, so the quotes are needed to keep the angle brackets of
  // "<-loopback>" from being read as redirections. The timeout ends a browser that hangs, which
  // would otherwise block the read below.
  const std::string command =
      std::string("timeout 120 ") + browser +
      " --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=" + profile +
      " --proxy-server=http://" + proxy_address() + " '--proxy-bypass-list=<-loopback>'" +
      " --dump-dom " + origin_.Url("/page") + " 2>/dev/null";
  std::string dom;
  // If the command cannot be started `dom` stays empty, and the last check fails after the
  // preference has been removed.
  if (FILE* out = ::popen(command.c_str(), "r")) {
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, out)) > 0;) dom.append(block, n);
    ::pclose(out);
  }
  ASSERT_EQ(prefs.DeleteValue("InitialPageTranslation"), ERROR_SUCCESS);
  // The page of the command (no engine to start), not the plain page nor a
  // browser error.
  EXPECT_NE(dom.find("Failed to start the Translation Engine"), std::string::npos) << dom;
}

TEST_F(ProxyServerTest, IPv6LiteralHostsAreServed) {
  // An origin on ::1 that answers every request with one small page.
  const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The address starts zeroed, so its port is 0 and the system picks one. getsockname then writes
  // the real port back into the same structure.
  sockaddr_in6 at{};
  at.sin6_family = AF_INET6;
  at.sin6_addr = in6addr_loopback;
  socklen_t size = sizeof at;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    if (listener >= 0) ::close(listener);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  const std::string port = std::to_string(ntohs(at.sin6_port));
  // Filled by the origin thread without a lock, so it may be read only after the join below.
  std::vector<std::string> heads;
  std::thread origin([&] {
    for (int fd; (fd = ::accept(listener, nullptr, nullptr)) >= 0;) {
      std::string head;
      char block[4096];
      // The test for the blank line comes before recv, because once the head is complete the proxy
      // sends nothing more and another read would wait.
      for (ssize_t n; head.find("\r\n\r\n") == std::string::npos &&
                      (n = ::recv(fd, block, sizeof block, 0)) > 0;)
        head.append(block, n);
      heads.push_back(head);
      // Sent as an image, which is relayed even under a TranslatePage command. An HTML page would
      // fail here for want of an engine.
      const std::string answer = TestOrigin::Response("image/png", "six");
      (void)!::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(fd);
    }
  });
  // The same target in four forms: plain, behind a command in the host field, with the bar written
  // as %7C, and as a path on the proxy. The brackets and colons of the address must survive each
  // of them.
  const std::string requests[] = {
      "GET http://[::1]:" + port + "/v6 HTTP/1.1\r\nHost: [::1]:" + port + "\r\n\r\n",
      "GET http://UnTranslated|[::1]:" + port + "/v6 HTTP/1.0\r\n\r\n",
      "GET http://TranslatePage%7C[::1]:" + port + "/v6 HTTP/1.0\r\n\r\n",
      "GET /TranslatePage|[::1]:" + port + "/v6 HTTP/1.1\r\nHost: " + proxy_address() + "\r\n\r\n",
  };
  for (const std::string& request : requests) {
    SCOPED_TRACE(request);
    const std::string answer = Exchange(request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.0 200 OK\r\n")) << answer.substr(0, 80);
    EXPECT_TRUE(answer.ends_with("\r\n\r\nsix"));
  }
  // Port 80 is implied; a malformed literal is refused before any fetch.
  EXPECT_TRUE(Exchange("GET http://[::1/ HTTP/1.0\r\n\r\n").starts_with("HTTP/1.0 400 "));
  EXPECT_TRUE(Exchange("GET http://[::1]x/ HTTP/1.0\r\n\r\n").starts_with("HTTP/1.0 400 "));
  ::shutdown(listener, SHUT_RDWR);
  // The shutdown wakes the blocked accept with an error, which ends the thread's loop. The socket
  // is closed only after the join, so that the thread never uses a descriptor number that may have
  // been given out again.
  origin.join();
  ::close(listener);
  // One head for each good request. The two malformed literals must not have reached this origin.
  ASSERT_EQ(heads.size(), std::size(requests));
  for (const std::string& head : heads) {
    EXPECT_NE(head.find("\r\nHost: [::1]:" + port + "\r\n"), std::string::npos) << head;
  }
}

// An echo server for tunnels: each connection gets back what it sends,
// until it closes; `close_after` bytes ends a connection from this side.
class EchoHost {
 public:
  // Starts the thread at once. With the default of 0 the host never ends a connection by itself.
  explicit EchoHost(std::size_t close_after = 0)
      : close_after_(close_after), thread_([this] { Serve(); }) {}
  ~EchoHost() {
    // Makes the waiting Accept return an empty descriptor, which ends Serve. A connection still
    // open would hold up the join, since its read has no deadline, so tests declare the host
    // before the tunnels that use it.
    listener_.Shutdown();
    thread_.join();
  }
  std::uint16_t port() const { return listener_.port(); }
  int accepted() const { return accepted_.load(); }

 private:
  void Serve() {
    // Serves one connection at a time; a second one waits in the listener's queue until the first
    // has closed.
    for (UniqueFd fd; (fd = listener_.Accept());) {
      ++accepted_;
      std::size_t total = 0;
      char block[4096];
      try {
        for (std::size_t n; (n = ReceiveSome(fd.get(), block, kNoDeadline)) != 0;) {
          SendAll(fd.get(), std::string_view(block, n), kNoDeadline);
          total += n;
          // Checked after the echo, so with a limit of 4 the bytes of "ping" are sent back first
          // and then the connection ends.
          if (close_after_ != 0 && total >= close_after_) break;
        }
      } catch (const NetException&) {
      }
      // Closes now. Left to the next assignment, the connection would stay open until another one
      // arrives, and the tunnel would not see the host's end.
      fd.reset();
    }
  }

  std::size_t close_after_;
  TcpListener listener_{0, 1};
  std::atomic<int> accepted_{0};
  // Has to stay the last member: members are initialised in order of declaration, and the thread
  // uses the others as soon as it starts.
  std::thread thread_;
};

class TunnelTest : public ProxyServerTest {
 protected:
  // Runs even when an ASSERT has ended the test early, so the list of ports does not leak into the
  // next test.
  void TearDown() override { (void)HttpProxyMainPrefFile().DeleteValue("ProxyPrefs_TunnelPorts"); }
  static void AllowPorts(const std::string& ports) {
    // A failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(HttpProxyMainPrefFile().SetString("ProxyPrefs_TunnelPorts", ports), ERROR_SUCCESS);
  }
  // A tunnel's browser side once the proxy answered; empty when it refused.
  UniqueFd Open(std::uint16_t port, const std::string& early = "") {
    UniqueFd fd = ConnectTcp("127.0.0.1", proxy_->port(), kNoDeadline);
    const std::string target = "127.0.0.1:" + std::to_string(port);
    // `early` goes out in the same call as the head, so the proxy may well read both at once and
    // has to pass the surplus on.
    SendAll(fd.get(), "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n" + early,
            kNoDeadline);
    const std::string established = "HTTP/1.0 200 Connection established\r\n\r\n";
    std::string answer;
    char byte;
    // Takes single bytes and no more than the expected answer has, so what the tunnel itself
    // delivers stays in the socket for Receive.
    while (answer.size() < established.size() && ReceiveSome(fd.get(), {&byte, 1}, kNoDeadline)) {
      answer += byte;
    }
    EXPECT_EQ(answer, established);
    // A refusal has already been recorded as a failure. The empty descriptor lets the caller stop
    // with ASSERT_TRUE before it uses the tunnel.
    return answer == established ? std::move(fd) : UniqueFd();
  }
  // What arrives until `size` bytes came or the proxy closed.
  static std::string Receive(int fd, std::size_t size) {
    std::string got;
    char block[4096];
    while (got.size() < size) {
      // Asks for no more than is still missing, so later bytes stay unread. The deadline counts
      // anew for each read and turns a stuck tunnel into an exception.
      const std::size_t n = ReceiveSome(fd, {block, std::min(sizeof block, size - got.size())},
                                        DeadlineAfter(std::chrono::seconds(60)));
      if (n == 0) break;
      got.append(block, n);
    }
    return got;
  }
  // A normal end and a reset both count as closed. A byte that still arrives, or a minute of
  // silence, does not.
  static bool ClosedByProxy(int fd) {
    char byte;
    try {
      return ReceiveSome(fd, {&byte, 1}, DeadlineAfter(std::chrono::seconds(60))) == 0;
    } catch (const TimeoutException&) {
      return false;
    } catch (const NetException&) {
      return true;  // reset
    }
  }
};

TEST_F(TunnelTest, OnlyPort443AndListedPortsAreTunnelledAndBadTargetsAreRefused) {
  EchoHost host;
  const std::string target = "127.0.0.1:" + std::to_string(host.port());
  // The first target is well formed but its port is not listed, hence 403. The others cannot be
  // read as a host and a port from 1 to 65535, hence 400.
  const struct {
    std::string target;
    const char* status;
  } refused[] = {
      {target, "403"},    {":443", "400"},  {"[::1:443", "400"},   {"[::1]x443", "400"},
      {"h:0", "400"},     {"h:99999", "400"}, {"h:44x", "400"},    {"user@h:443", "400"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.target);
    const std::string answer = Exchange("CONNECT " + c.target + " HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(answer.starts_with(std::string("HTTP/1.0 ") + c.status + " ")) << answer;
  }
  EXPECT_EQ(host.accepted(), 0);
  // A host that cannot be reached is a gateway failure.
  std::uint16_t closed;
  {
    TcpListener gone(0, 1);
    closed = gone.port();
  }
  // The closed port has to be listed as well, or the answer would be 403 before any attempt to
  // connect. The entries are split once by a comma and a space and once by a space alone.
  AllowPorts("8443, " + std::to_string(closed) + " " + std::to_string(host.port()));
  EXPECT_TRUE(Exchange("CONNECT 127.0.0.1:" + std::to_string(closed) + " HTTP/1.1\r\n\r\n")
                  .starts_with("HTTP/1.0 502 "));
  UniqueFd tunnel = Open(host.port());
  ASSERT_TRUE(tunnel);
  SendAll(tunnel.get(), "x", kNoDeadline);
  EXPECT_EQ(Receive(tunnel.get(), 1), "x");
  // The host counts a connection before it echoes, so with the "x" back the count is settled: the
  // refused requests added nothing.
  EXPECT_EQ(host.accepted(), 1);
}

TEST_F(TunnelTest, BytesGoBothWaysUntouchedUntilEitherSideCloses) {
  EchoHost host;
  AllowPorts(std::to_string(host.port()));
  {
    // What the browser sent with the head goes first.
    UniqueFd tunnel = Open(host.port(), "early");
    ASSERT_TRUE(tunnel);
    EXPECT_EQ(Receive(tunnel.get(), 5), "early");
    const std::string bytes = Pattern(3 << 20, 7);
    // Sending needs its own thread. The echo starts at once, and if nobody read it while 3 MiB
    // were being sent, the buffers on the way could fill up and stall every side.
    std::thread sender([&] { SendAll(tunnel.get(), bytes, kNoDeadline); });
    const std::string back = Receive(tunnel.get(), bytes.size());
    sender.join();
    EXPECT_TRUE(back == bytes);
  }
  // The host ending its side ends the tunnel.
  EchoHost closing(4);
  // Replaces the list while the proxy runs, so it has to be read again for a new CONNECT.
  AllowPorts(std::to_string(closing.port()));
  UniqueFd tunnel = Open(closing.port());
  ASSERT_TRUE(tunnel);
  SendAll(tunnel.get(), "ping", kNoDeadline);
  EXPECT_EQ(Receive(tunnel.get(), 4), "ping");
  EXPECT_TRUE(ClosedByProxy(tunnel.get()));
}

TEST_F(TunnelTest, ASilentTunnelEndsAfterTheIdleLimitAndEveryTunnelWhenTheProxyStops) {
  ProxyLimits limits;
  // Well below the 60 seconds ClosedByProxy waits, so a tunnel that is not ended by this limit
  // makes that helper return false.
  limits.tunnel_idle = milliseconds(300);
  StartProxy(limits);
  EchoHost host;
  AllowPorts(std::to_string(host.port()));
  UniqueFd idle = Open(host.port());
  ASSERT_TRUE(idle);
  EXPECT_TRUE(ClosedByProxy(idle.get()));

  // Goes back to the default limits, so that the 300 ms limit cannot be what ends the second
  // tunnel.
  StartProxy({});
  UniqueFd open = Open(host.port());
  ASSERT_TRUE(open);
  SendAll(open.get(), "x", kNoDeadline);
  // The echoed byte shows that the tunnel works in both directions before the proxy goes away.
  EXPECT_EQ(Receive(open.get(), 1), "x");
  proxy_.reset();  // the proxy switched off: it waits for its connections
  // proxy_ is null from here on, so only the socket that is already open may be used.
  EXPECT_TRUE(ClosedByProxy(open.get()));
}

TEST_F(ProxyServerTest, APagePastTheKeepLimitStreamsThroughWithoutBeingKept) {
  struct Case {
    std::string path;
    bool kept;
  } cases[] = {{"/huge", false}, {"/page", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string page = Exchange("GET " + origin_.Url(c.path) + " HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(page.starts_with("HTTP/1.0 200 OK\r\n"));
    // A page too large to keep must still arrive complete, all 12 MiB of it.
    if (c.path == "/huge") {
      EXPECT_TRUE(page.ends_with("\r\n\r\n" + Pattern(12 << 20, 4)));
    }
    // The translation that follows reuses a kept fetch, or asks again.
    const int fetched = origin_.requests();
    Exchange("GET http://TranslatePage|" + origin_host() + c.path + " HTTP/1.0\r\n\r\n");
    // The answer to the command does not matter here, only whether it cost a fetch: none for the
    // small page, one more for the large page.
    EXPECT_EQ(origin_.requests(), fetched + (c.kept ? 0 : 1));
  }
}

TEST_F(ProxyServerTest, CachedPagesAreServedByNameAndLostOnesSaySo) {
  // The store returns a name, and KeyOf takes from it the key that stands between the bars of the
  // URL.
  const std::u16string name =
      cache_.AddPage(u"<p>日本語</p>", u"shift_jis", u"http://example.com/");
  const std::string key = ToUtf8(PageCacheStore::KeyOf(name));
  const std::string found =
      Exchange("GET http://localhost/P21WebTrans%7C" + key + "%7Cexample.com/ HTTP/1.0\r\n\r\n");
  // This answer is expected with an HTTP/1.1 status line, unlike the others in these tests, which
  // start with HTTP/1.0.
  EXPECT_TRUE(found.starts_with("HTTP/1.1 200 OK\r\n")) << found.substr(0, 80);
  EXPECT_TRUE(found.ends_with("\r\n\r\n<p>日本語</p>"));
  // The key has the right form but was never added. The answer is 410, which says that the page is
  // gone.
  const std::string lost = Exchange(
      "GET http://localhost/P21WebTrans|00000000-0000-4000-8000-000000000000|x/ HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(lost.starts_with("HTTP/1.0 410 ")) << lost.substr(0, 80);
}

}  // namespace
}  // namespace pellam::web
