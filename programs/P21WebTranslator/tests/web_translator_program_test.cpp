// The program as a browser's user meets it: started with -Startup it
// serves pages through its proxy until a client switches it off, then ends.
#include <gtest/gtest.h>

#include <thread>

#include "interfaces/web_translator.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/running_object_table.h"
#include "platform/net/http_client.h"
#include "platform/sys/process.h"
#include "web/testing/test_origin.h"

namespace pellam {
namespace {

TEST(WebTranslatorProgramTest, StartupServesUntilSwitchedOff) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  RegisterWebTranslatorIdl();
  web::testing::TestOrigin origin([](const std::string&, const std::string&) {
    return web::testing::OriginAction{
        web::testing::TestOrigin::Response("image/gif", "GIF89a\x01")};
  });
  Process program = Process::Start(std::string(PELLAM_BIN_DIR) + "/P21WebTranslator", {"-Startup"});
  ComPtr<IUnknown> found;
  // The program registers itself once its proxy listens; it may be slow to
  // start on a busy machine, so this only gives up when it has ended.
  while (FAILED(GetActiveObject(CLSID_WebTranslatorApp, nullptr, found.GetAddressOf()))) {
    ASSERT_FALSE(program.Wait(10)) << "the program ended before it registered";
  }
  ComPtr<IHTTPProxyTranslationApp2> app;
  ASSERT_EQ(found->QueryInterface(IID_IHTTPProxyTranslationApp2,
                                  reinterpret_cast<void**>(app.GetAddressOf())),
            S_OK);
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

  ASSERT_EQ(app->put_Running(0), S_OK);
  app.reset();
  found.reset();
  EXPECT_EQ(program.Wait(60000), 0u);
  CoUninitialize();
}

}  // namespace
}  // namespace pellam
