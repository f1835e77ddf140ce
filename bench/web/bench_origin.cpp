// The benchmark's origin: answers GET /<n>k with n KiB of text/html on
// 127.0.0.1, or, when started with a page file, every GET with that page's
// bytes (text/html, read once at the start), from a fixed set of threads
// that each accept and serve one connection at a time (keep-alive
// honoured), so that it costs the proxies in front of it as little as
// possible. Prints its port, then serves until killed.
// Usage: web_bench_origin [page file]
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_exception.h"
#include "platform/net/socket_io.h"
#include "platform/net/tcp_listener.h"

namespace {

// The page every request gets, when one was given.
std::string g_page;
bool g_has_page = false;

void Serve(pellam::UniqueFd fd) {
  std::string in;
  char block[16384];
  try {
    for (;;) {
      std::size_t end;
      while ((end = in.find("\r\n\r\n")) == std::string::npos) {
        const std::size_t n = pellam::ReceiveSome(fd.get(), block, pellam::kNoDeadline);
        if (n == 0) return;
        in.append(block, n);
      }
      const std::string head = in.substr(0, end);
      in.erase(0, end + 4);
      const auto slash = head.find(" /");
      const std::size_t kib =
          slash == std::string::npos ? 1 : std::strtoul(head.c_str() + slash + 2, nullptr, 10);
      const bool keep = head.find("HTTP/1.1") != std::string::npos &&
                        head.find("onnection: close") == std::string::npos;
      if (g_has_page) {
        pellam::SendAll(fd.get(),
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                            std::to_string(g_page.size()) +
                            (keep ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n") + g_page,
                        pellam::kNoDeadline);
        if (!keep) return;
        continue;
      }
      // The body goes out from one fixed block, so that a big page costs
      // the origin no memory and little time; the head goes with its first
      // part, in one send.
      static const std::string block(1 << 20, 'x');
      std::uint64_t left = std::uint64_t{kib} * 1024;
      std::string first =
          "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(left) +
          (keep ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
      const std::size_t part =
          static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      first.append(block, 0, part);
      left -= part;
      pellam::SendAll(fd.get(), first, pellam::kNoDeadline);
      while (left > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        pellam::SendAll(fd.get(), std::string_view(block.data(), n), pellam::kNoDeadline);
        left -= n;
      }
      if (!keep) return;
    }
  } catch (const pellam::NetException&) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::ifstream file(argv[1], std::ios::binary);
    std::stringstream bytes;
    if (!file || !(bytes << file.rdbuf())) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
    g_page = bytes.str();
    g_has_page = true;
  }
  pellam::TcpListener listener(0, 1, 1024);
  std::printf("%u\n", listener.port());
  std::fflush(stdout);
  std::vector<std::thread> workers;
  for (int i = 0; i < 64; ++i) {
    workers.emplace_back([&] {
      for (;;) Serve(listener.Accept());
    });
  }
  for (auto& w : workers) w.join();
}
