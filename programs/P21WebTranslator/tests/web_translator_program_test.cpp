// The program as a browser's user meets it: started with -Startup it
// serves pages through its proxy until a client switches it off, then ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "interfaces/web_translator.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/running_object_table.h"
#include "platform/net/http_client.h"
#include "platform/net/tcp_listener.h"
#include "platform/sys/process.h"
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

// Everything a command printed on its standard output.
std::string OutputOf(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, n);
    ::pclose(pipe);
  }
  return out;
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
        OutputOf("PELLAM_HOME=" + home.string() + " " + std::string(PELLAM_BIN_DIR) +
                 "/pellam-reg export HKCU -");
    ASSERT_NE(exported.find("[HKEY_CURRENT_USER]"), std::string::npos) << exported;
    EXPECT_EQ(exported.find('='), std::string::npos) << exported;
  }
  CoUninitialize();
}

}  // namespace
}  // namespace pellam
