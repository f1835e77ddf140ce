/*
 * Runs HttpClient against canned answers served over loopback from a second thread. A client call
 * drives each exchange: it connects to the server's url, the server thread reads the request head
 * and sends the answer, and the destructor joins that thread. A time limit, a refused port and a
 * body cap cover the failures.
 */
#include "platform/net/http_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/net/net_exception.h"
#include "platform/net/socket_io.h"
#include "platform/net/tcp_listener.h"

namespace pellam {
namespace {

// Answers one connection with `answer` after reading its request head, and
// keeps what it received.
class OneShotServer {
 public:
  // The listener is bound before the thread starts, so url() is valid and a client can connect at
  // once.
  explicit OneShotServer(std::string answer) : listener_(0, 1) {
    thread_ = std::thread([this, answer] {
      UniqueFd fd = listener_.Accept();
      char buffer[4096];
      // The head may arrive in several pieces, so reading goes on until its blank line.
      while (received_.find("\r\n\r\n") == std::string::npos) {
        const std::size_t n = ReceiveSome(fd.get(), buffer, kNoDeadline);
        if (n == 0) return;
        received_.append(buffer, n);
      }
      SendAll(fd.get(), answer, kNoDeadline);
    });
  }
  // The join waits for a connection, so a test must connect to each server it makes or it hangs
  // here.
  ~OneShotServer() { thread_.join(); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(listener_.port()) + "/x"; }
  const std::string& received() const { return received_; }

 private:
  TcpListener listener_;
  std::string received_;
  std::thread thread_;
};

TEST(HttpClientTest, KeepsStatusHeadersAndBinaryBody) {
  // The length is given because the body holds a NUL, at which a plain literal would end.
  const std::string body("a\0b\r\n\xff", 6);
  HttpResponse response;
  {
    OneShotServer server("HTTP/1.0 404 Not Found\r\nX-One: 1\r\nContent-Length: 6\r\n\r\n" + body);
    response = HttpClient().Get(server.url());
  }
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.Header("x-one"), "1");
  EXPECT_EQ(response.body, body);
}

TEST(HttpClientTest, ASilentServerTimesOutAndARefusalFails) {
  // The kernel completes the handshake although nobody accepts, so the client waits for an answer.
  TcpListener silent(0, 1);
  HttpClient client({}, std::chrono::milliseconds(200));
  EXPECT_THROW(client.Get("http://127.0.0.1:" + std::to_string(silent.port()) + "/"),
               TimeoutException);
  std::uint16_t closed;
  {
    TcpListener gone(0, 1);
    closed = gone.port();
  }
  EXPECT_THROW(HttpClient().Get("http://127.0.0.1:" + std::to_string(closed) + "/"), NetException);
}

TEST(HttpClientTest, ABodyPastTheCapEndsTheExchange) {
  const std::string body(5000, 'x');
  const std::string answer = "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + body;
  // A cap equal to the body's length fits, and 0 is a real cap, not "no limit".
  struct Case {
    std::size_t cap;
    bool fits;
  } cases[] = {{5000, true}, {4999, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap);
    OneShotServer server(answer);
    HttpClient client({}, std::chrono::seconds(60), c.cap);
    if (c.fits) {
      EXPECT_EQ(client.Get(server.url()).body, body);
    } else {
      EXPECT_THROW(client.Get(server.url()), BodyTooLargeException);
    }
  }
}

}  // namespace
}  // namespace pellam
