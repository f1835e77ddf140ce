// Runs the web-page translator's proxy on its own, on a free port of
// 127.0.0.1, for the benchmark script. Prints the port, then serves until
// it gets SIGTERM or SIGINT.
#include <signal.h>

#include <cstdio>
#include <memory>

#include "web/page_cache_store.h"
#include "web/proxy_server.h"
#include "web/recent_responses.h"

int main() {
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);  // the proxy's threads inherit it
  pellam::web::PageCacheStore cache;
  pellam::web::ProxyOptions options;
  options.first_port = 0;
  options.cache = &cache;
  options.recent = std::make_shared<pellam::web::RecentResponses>();
  pellam::web::ProxyServer proxy(options);
  std::printf("%u\n", proxy.port());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&ending, &signal);
  proxy.Stop();
}
