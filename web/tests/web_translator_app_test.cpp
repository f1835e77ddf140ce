/*
 * Drives one HttpProxyTranslationApp per test through its COM methods and checks return codes,
 * output values and side effects. Switching it with put_Running works like a counter: the proxy
 * serves, and the object is found through GetActiveObject, from the first on until the matching
 * last off. Pages are stored under a name that SetPage hands back and fetched again by that name.
 * The first port and the taskbar hook are set through static calls, so they belong to no single
 * test's object.
 */
#include "web/web_translator_app.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/texts/ui_language_setting.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/running_object_table.h"
#include "platform/net/http_client.h"
#include "web/proxy_prefs.h"

namespace pellam::web {
namespace {

class WebTranslatorAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // COM is initialised before the first fixture builds app_ and released after the last one has
    // let go of it.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HttpProxyTranslationApp::SetFirstPort(0);
  }
  static void TearDownTestSuite() { CoUninitialize(); }

  LONG Running() {
    LONG running = -1;
    EXPECT_EQ(app_->get_Running(&running), S_OK);
    return running;
  }
  INT Port() {
    INT port = 0;
    EXPECT_EQ(app_->get_ServerPort(&port), S_OK);
    return port;
  }
  bool Registered() {
    ComPtr<IUnknown> found;
    return SUCCEEDED(GetActiveObject(CLSID_WebTranslatorApp, nullptr, found.GetAddressOf()));
  }

  ComPtr<HttpProxyTranslationApp> app_ = MakeComObject<HttpProxyTranslationApp>();
};

TEST_F(WebTranslatorAppTest, RunningCountsSwitchesAndTheLastOffStopsTheProxy) {
  EXPECT_EQ(Running(), 0);
  EXPECT_EQ(Port(), -1);
  EXPECT_EQ(app_->put_Running(0), S_OK);  // off more often than on: nothing happens
  ASSERT_EQ(app_->put_Running(1), S_OK);
  ASSERT_EQ(app_->put_Running(1), S_OK);
  // The count is 2 here, yet the property reads 1: it tells on from off.
  EXPECT_EQ(Running(), 1);
  EXPECT_TRUE(Registered());
  const INT port = Port();
  ASSERT_GT(port, 0);
  // The proxy serves (an error page for a host that does not exist).
  const HttpResponse answer =
      HttpClient("127.0.0.1:" + std::to_string(port)).Get("http://no-such-host.invalid/");
  EXPECT_EQ(answer.status, 502);

  EXPECT_EQ(app_->put_Running(0), S_OK);
  // Two ons less one off leave 1; had the early extra off counted as -1, this would read 0.
  EXPECT_EQ(Running(), 1);
  EXPECT_EQ(app_->put_Running(0), S_OK);
  EXPECT_EQ(Running(), 0);
  EXPECT_EQ(Port(), -1);
  EXPECT_FALSE(Registered());
}

TEST_F(WebTranslatorAppTest, GetPageFindsWhatSetPageStored) {
  Bstr name;
  ASSERT_EQ(app_->SetPage(Bstr(u"<p>page</p>").Get(), Bstr(u"utf-8").Get(),
                          Bstr(u"http://example.com/a").Get(), name.Receive()),
            S_OK);
  // The name ends with the URL stripped of its scheme.
  EXPECT_TRUE(name.view().ends_with(u"|example.com/a"));
  Bstr text, charset, url;
  ASSERT_EQ(app_->GetPage(name.Get(), text.Receive(), charset.Receive(), url.Receive()), S_OK);
  EXPECT_EQ(text.view(), u"<p>page</p>");
  EXPECT_EQ(charset.view(), u"utf-8");
  EXPECT_EQ(url.view(), u"http://example.com/a");
  Bstr none1, none2, none3;
  EXPECT_EQ(app_->GetPage(Bstr(u"P21WebTrans|nothing|x").Get(), none1.Receive(), none2.Receive(),
                          none3.Receive()),
            E_INVALIDARG);
  EXPECT_EQ(none1.Get(), nullptr);
}

TEST_F(WebTranslatorAppTest, TheTaskbarIconShowsWhileTheProxyRunsUnlessSwitchedOff) {
  std::vector<std::optional<std::u16string>> shown;
  HttpProxyTranslationApp::SetTaskbarIconRefresh(
      [&](std::optional<std::u16string> tip) { shown.push_back(std::move(tip)); });
  const std::u16string tip = TaskbarIconTip(framework::GetUiLanguageSetting().GetIndex());

  ASSERT_EQ(app_->put_Running(1), S_OK);
  ASSERT_EQ(app_->put_Running(1), S_OK);
  ASSERT_EQ(app_->put_Running(0), S_OK);  // still running
  ASSERT_EQ(app_->put_Running(0), S_OK);
  // Every switch refreshes once; the third, an off that takes the count from 2 to 1, still shows
  // the tip.
  EXPECT_EQ(shown, (std::vector<std::optional<std::u16string>>{tip, tip, tip, std::nullopt}));

  // The setting is read again at each switch.
  shown.clear();
  HttpProxyMainPrefFile prefs;
  ASSERT_EQ(prefs.SetDWORD("ProxyPrefs_TaskBarIcon", 0), ERROR_SUCCESS);
  ASSERT_EQ(app_->put_Running(1), S_OK);
  ASSERT_EQ(prefs.SetDWORD("ProxyPrefs_TaskBarIcon", 1), ERROR_SUCCESS);
  ASSERT_EQ(app_->put_Running(1), S_OK);
  ASSERT_EQ(app_->put_Running(0), S_OK);
  ASSERT_EQ(app_->put_Running(0), S_OK);
  // The first on reads 0 and hides the icon though the proxy runs; the second reads 1 and shows
  // it.
  EXPECT_EQ(shown,
            (std::vector<std::optional<std::u16string>>{std::nullopt, tip, tip, std::nullopt}));
  // The hook holds a reference to the local shown, so it must go before the test returns.
  HttpProxyTranslationApp::SetTaskbarIconRefresh(nullptr);

  EXPECT_EQ(TaskbarIconTip(0), u"Pellam2020 Web Translator");
  EXPECT_EQ(TaskbarIconTip(1), u"ペラム2020 ホームページ翻訳");
  EXPECT_EQ(TaskbarIconTip(2), u"Pellam2020 Web Translator");
}

}  // namespace
}  // namespace pellam::web
