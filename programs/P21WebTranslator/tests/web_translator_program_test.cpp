// The program as a browser's user meets it: started with -Startup it
// serves pages through its proxy until a client switches it off, then ends;
// connections that send nothing neither run it out of descriptors nor turn
// its own user away.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/prefs/product_key.h"
#include "interfaces/web_translator.h"
#include "platform/base/unique_fd.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/running_object_table.h"
#include "platform/net/http_client.h"
#include "platform/net/tcp_listener.h"
#include "platform/registry/reg_key.h"
#include "platform/sys/process.h"
#include "platform/testing/program_run.h"
#include "web/testing/test_origin.h"

namespace pellam {
namespace {

// The application object of a program started with -Startup. The program
// registers it once its proxy listens; it may be slow to start on a busy
// machine, so this only gives up when the program has ended.
void FindApplication(Process& program, ComPtr<IHTTPProxyTranslationApp2>& app) {
  ComPtr<IUnknown> found;
  while (FAILED(GetActiveObject(CLSID_WebTranslatorApp, nullptr, found.GetAddressOf()))) {
    ASSERT_FALSE(program.Wait(10)) << "the program ended before it registered";
  }
  ASSERT_EQ(found->QueryInterface(IID_IHTTPProxyTranslationApp2,
                                  reinterpret_cast<void**>(app.GetAddressOf())),
            S_OK);
}

// Switches the proxy off and lets the object go: the program then ends.
void SwitchOff(Process& program, ComPtr<IHTTPProxyTranslationApp2>& app) {
  ASSERT_EQ(app->put_Running(0), S_OK);
  app.reset();
  EXPECT_EQ(program.Wait(60000), 0u);
}

TEST(WebTranslatorProgramTest, StartupServesUntilSwitchedOff) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  RegisterWebTranslatorIdl();
  web::testing::TestOrigin origin([](const std::string&, const std::string&) {
    return web::testing::OriginAction{
        web::testing::TestOrigin::Response("image/gif", "GIF89a\x01")};
  });
  Process program = Process::Start(std::string(PELLAM_BIN_DIR) + "/P21WebTranslator", {"-Startup"});
  ComPtr<IHTTPProxyTranslationApp2> app;
  ASSERT_NO_FATAL_FAILURE(FindApplication(program, app));
  LONG running = 0;
  ASSERT_EQ(app->get_Running(&running), S_OK);
  EXPECT_EQ(running, 1);
  INT port = -1;
  ASSERT_EQ(app->get_ServerPort(&port), S_OK);
  ASSERT_GT(port, 0);
  const HttpResponse image =
      HttpClient("127.0.0.1:" + std::to_string(port)).Get(origin.Url("/logo.gif"));
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.body, std::string("GIF89a\x01"));

  SwitchOff(program, app);
  CoUninitialize();
}

TEST(WebTranslatorProgramTest, AFirstStartFollowsTheLocaleAndWritesNothing) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  RegisterWebTranslatorIdl();
  std::uint16_t closed;
  {
    TcpListener gone(0, 1);
    closed = gone.port();
  }
  struct Case {
    const char* locale;
    const char* title;  // of the error page for an origin that cannot be reached
  } cases[] = {
      {"en_US.UTF-8", "<title>Connection Timed Out</title>"},
      {"ja_JP.UTF-8", "<title>接続タイムアウト</title>"},
      {"es_ES.UTF-8", "<title>Agotado el tiempo de conexión</title>"},
      {"C", "<title>Connection Timed Out</title>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // A fresh home of its own; LC_ALL decides the locale.
    const std::filesystem::path home =
        std::filesystem::path(::testing::TempDir()) / (std::string("home-") + c.locale);
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    Process program = Process::Start(
        "/usr/bin/env", {"PELLAM_HOME=" + home.string(), std::string("LC_ALL=") + c.locale,
                         std::string(PELLAM_BIN_DIR) + "/P21WebTranslator", "-Startup"});
    ComPtr<IHTTPProxyTranslationApp2> app;
    ASSERT_NO_FATAL_FAILURE(FindApplication(program, app));
    INT port = -1;
    ASSERT_EQ(app->get_ServerPort(&port), S_OK);
    const HttpResponse page = HttpClient("127.0.0.1:" + std::to_string(port))
                                  .Get("http://127.0.0.1:" + std::to_string(closed) + "/");
    EXPECT_EQ(page.status, 502);
    EXPECT_NE(page.body.find(c.title), std::string::npos) << page.body.substr(0, 300);
    SwitchOff(program, app);
    // No value anywhere in the user's registry (keys are "[...]" lines).
    const std::string exported =
        pellam::testing::RunProgram("PELLAM_HOME=" + home.string() + " " +
                                    std::string(PELLAM_BIN_DIR) + "/pellam-reg export HKCU -")
            .out;
    ASSERT_NE(exported.find("[HKEY_CURRENT_USER]"), std::string::npos) << exported;
    EXPECT_EQ(exported.find('='), std::string::npos) << exported;
  }
  CoUninitialize();
}

// The program started with -Startup, its application object and its port.
struct RunningProxy {
  Process program;
  ComPtr<IHTTPProxyTranslationApp2> app;
  int port = -1;

  // Starts the program with `soft_limit` as its soft limit of open
  // descriptors (the hard limit stays).
  explicit RunningProxy(rlim_t soft_limit) : program(StartWithLimit(soft_limit)) {
    FindApplication(program, app);
    INT p = -1;
    if (app) app->get_ServerPort(&p);
    port = p;
  }
  ~RunningProxy() {
    if (app) app->put_Running(0);
    app.reset();
    if (!program.Wait(60000)) program.Kill();
  }
  static Process StartWithLimit(rlim_t soft_limit) {
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    rlimit child = own;
    child.rlim_cur = std::min(soft_limit, own.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &child);
    Process started =
        Process::Start(std::string(PELLAM_BIN_DIR) + "/P21WebTranslator", {"-Startup"});
    ::setrlimit(RLIMIT_NOFILE, &own);
    return started;
  }

  // The sockets the program holds.
  std::size_t Sockets() const {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(
             "/proc/" + std::to_string(program.pid()) + "/fd", error)) {
      const auto target = std::filesystem::read_symlink(entry.path(), error);
      if (!error && target.string().starts_with("socket:")) ++count;
    }
    return count;
  }
};

constexpr std::u16string_view kWebTranslatorKey =
    u"Software\\" PELLAM_PRODUCT_PATH "\\Web Translator";

// A connection that sends nothing.
UniqueFd SilentConnection(int port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  return fd;
}

class SilentConnectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test itself holds the silent connections.
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    own.rlim_cur = own.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_max < 4096) GTEST_SKIP() << "the hard limit of open files is too low";
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterWebTranslatorIdl();
  }
  void TearDown() override {
    RegDeleteTree(HKEY_CURRENT_USER, kWebTranslatorKey.data());
    CoUninitialize();
  }

  // Waits until the program holds at least `sockets` sockets, or until they
  // stop growing for a while (it cannot take more).
  static void WaitForSockets(const RunningProxy& proxy, std::size_t sockets) {
    std::size_t last = 0;
    auto grew = std::chrono::steady_clock::now();
    for (;;) {
      const std::size_t now = proxy.Sockets();
      if (now >= sockets) return;
      if (now > last) {
        last = now;
        grew = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - grew > std::chrono::seconds(5)) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
};

TEST_F(SilentConnectionsTest, NineHundredAtTheUsualLimitLeaveTheUserServed) {
  web::testing::TestOrigin origin([](const std::string&, const std::string&) {
    return web::testing::OriginAction{web::testing::TestOrigin::Response("text/plain", "fine")};
  });
  RunningProxy proxy(1024);
  ASSERT_GT(proxy.port, 0);
  std::vector<UniqueFd> silent;
  for (int i = 0; i < 900; ++i) {
    silent.push_back(SilentConnection(proxy.port));
    ASSERT_TRUE(silent.back()) << i;
  }
  WaitForSockets(proxy, 900);
  const HttpResponse page =
      HttpClient("127.0.0.1:" + std::to_string(proxy.port)).Get(origin.Url("/page.txt"));
  EXPECT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(page.body, "fine");
}

TEST_F(SilentConnectionsTest, BeyondTheSetCapTheAnswerIs503AtOnce) {
  web::testing::TestOrigin origin([](const std::string&, const std::string&) {
    return web::testing::OriginAction{web::testing::TestOrigin::Response("text/plain", "fine")};
  });
  {
    auto prefs = RegKey::Create(HKEY_CURRENT_USER,
                                std::u16string(kWebTranslatorKey) + u"\\Proxy Server Preferences");
    ASSERT_TRUE(prefs);
    ASSERT_EQ(prefs->WriteDword(u"ProxyPrefs_MaxConnections", 20), ERROR_SUCCESS);
  }
  RunningProxy proxy(1024);
  ASSERT_GT(proxy.port, 0);
  const std::size_t idle = proxy.Sockets();
  std::vector<UniqueFd> silent;
  for (int i = 0; i < 20; ++i) silent.push_back(SilentConnection(proxy.port));
  WaitForSockets(proxy, idle + 20);
  // Well within the 30 s the proxy gives a request head.
  HttpClient client("127.0.0.1:" + std::to_string(proxy.port), std::chrono::seconds(20));
  const HttpResponse refused = client.Get(origin.Url("/page.txt"));
  EXPECT_EQ(refused.status, 503) << refused.body;
  silent.clear();
  // Once they are gone the user is served again.
  HttpResponse page;
  for (int attempt = 0; attempt < 600; ++attempt) {
    page = client.Get(origin.Url("/page.txt"));
    if (page.status != 503) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(page.status, 200) << page.body;
}

}  // namespace
}  // namespace pellam
