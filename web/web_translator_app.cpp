#include "web/web_translator_app.h"

#include <memory>
#include <mutex>

#include "framework/texts/ui_language_setting.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/running_object_table.h"
#include "web/engine_owner.h"
#include "web/page_cache_store.h"
#include "web/proxy_prefs.h"
#include "web/recent_responses.h"

namespace pellam::web {
namespace {

// What all the objects of the process share.
struct AppState {
  std::mutex running_lock;  // the running count's lock, around every put Running
  long running_count = 0;
  std::unique_ptr<ProxyServer> server;
  DWORD cookie = 0;
  std::uint16_t first_port = 8080;
  std::atomic<int> server_port{-1};
  PageCacheStore cache;
  // Shared with the fetches still running in the background.
  std::shared_ptr<RecentResponses> recent = std::make_shared<RecentResponses>();
  HttpProxyTranslationApp::TaskbarIconRefresh refresh_icon;
};

AppState& State() {
  static AppState state;
  return state;
}

// Counts a switch on or off: the first on makes the server and registers
// `app` strongly in the running object table, the last off undoes both.
HRESULT SwitchRunning(AppState& s, LONG running, IHTTPProxyTranslationApp2* app) {
  if (running != 0) {
    if (!s.server) {
      ProxyOptions options;
      options.first_port = s.first_port;
      options.cache = &s.cache;
      options.recent = s.recent;
      options.max_connections = ReadMaxConnections();
      s.server = std::make_unique<ProxyServer>(options);
      s.server_port = s.server->port();
    }
    if (s.cookie == 0) {
      const HRESULT hr =
          RegisterActiveObject(app, CLSID_WebTranslatorApp, ACTIVEOBJECT_STRONG, &s.cookie);
      if (FAILED(hr)) {
        if (s.running_count == 0) {
          s.server.reset();
          s.server_port = -1;
        }
        return hr;
      }
    }
    ++s.running_count;
    return S_OK;
  }
  // Switching off more often than on changes nothing.
  if (s.running_count == 0 || --s.running_count > 0) return S_OK;
  s.server.reset();
  s.server_port = -1;
  // Every connection has ended: the engines held for pages can go.
  ReleaseHeldEngines();
  const DWORD cookie = std::exchange(s.cookie, 0);
  if (cookie != 0) RevokeActiveObject(cookie, nullptr);
  return S_OK;
}

// Shows the icon while the proxy runs and the settings want it, hides it
// otherwise. Called under the running count's lock.
void RefreshTaskbarIcon(AppState& s) {
  if (!s.refresh_icon) return;
  if (s.server && ReadTaskBarIconShown()) {
    s.refresh_icon(TaskbarIconTip(framework::GetUiLanguageSetting().GetIndex()));
  } else {
    s.refresh_icon(std::nullopt);
  }
}

}  // namespace

std::u16string TaskbarIconTip(int language) {
  return language == 1 ? u"ペラム2020 ホームページ翻訳" : u"Pellam2020 Web Translator";
}

void HttpProxyTranslationApp::SetTaskbarIconRefresh(TaskbarIconRefresh refresh) {
  std::lock_guard lock(State().running_lock);
  State().refresh_icon = std::move(refresh);
}

void HttpProxyTranslationApp::SetFirstPort(std::uint16_t port) {
  std::lock_guard lock(State().running_lock);
  State().first_port = port;
}

HttpProxyTranslationApp::HttpProxyTranslationApp() {
  CoAddRefServerProcess();
}

HttpProxyTranslationApp::~HttpProxyTranslationApp() {
  CoReleaseServerProcess();
}

HRESULT HttpProxyTranslationApp::get_Running(LONG* running) {
  if (!running) return E_POINTER;
  std::lock_guard lock(State().running_lock);
  *running = State().server ? 1 : 0;
  return S_OK;
}

HRESULT HttpProxyTranslationApp::put_Running(LONG running) {
  return GuardComCall(E_FAIL, [&] {
    AppState& s = State();
    std::lock_guard lock(s.running_lock);
    const HRESULT hr = SwitchRunning(s, running, this);
    RefreshTaskbarIcon(s);
    return hr;
  });
}

HRESULT HttpProxyTranslationApp::get_ServerPort(INT* port) {
  if (!port) return E_POINTER;
  *port = State().server_port.load();
  return S_OK;
}

HRESULT HttpProxyTranslationApp::put_ServerPort(INT port) {
  State().server_port = port;
  return S_OK;
}

HRESULT HttpProxyTranslationApp::GetPage(BSTR name, BSTR* page_text, BSTR* charset, BSTR* url) {
  if (!page_text || !charset || !url) return E_POINTER;
  *page_text = *charset = *url = nullptr;
  return GuardComCall(E_FAIL, [&] {
    const auto page = State().cache.FindPage(BstrView(name));
    if (!page) return E_INVALIDARG;
    Bstr text(page->text), set(page->charset), address(page->url);
    *page_text = text.Detach();
    *charset = set.Detach();
    *url = address.Detach();
    return S_OK;
  });
}

HRESULT HttpProxyTranslationApp::SetPage(BSTR page_text, BSTR charset, BSTR url, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  return GuardComCall(E_FAIL, [&] {
    Bstr added(State().cache.AddPage(std::u16string(BstrView(page_text)),
                                     std::u16string(BstrView(charset)),
                                     std::u16string(BstrView(url))));
    *name = added.Detach();
    return S_OK;
  });
}

HRESULT HttpProxyTranslationApp::InterfaceSupportsErrorInfo(REFIID iid) {
  return iid == IID_IHTTPProxyTranslationApp ? S_OK : S_FALSE;
}

}  // namespace pellam::web
