// The web-page translator's application object ("P21WebTranslator.
// Application"): put Running(1) switches the proxy on (the first one
// creates the proxy server and registers the object strongly in the
// running object table, which keeps the process serving), put Running(0)
// takes one back and the last one stops the proxy and revokes the
// registration. A proxy that cannot listen fails put Running with its
// error and leaves everything as it was. ServerPort is the port the proxy
// listens on (-1 while it is off). The page cache takes pages other
// programs hand over (SetPage) and gives them back by the name it returned.
//
// While the proxy runs, a taskbar icon shows (unless the proxy settings'
// "ProxyPrefs_TaskBarIcon" is 0, read at every switch); the program that
// has an icon area installs the routine that shows and hides it.
//
// Each client gets its own object over the one process-wide state, and each
// object holds the server process while it lives.
// Threading: any thread (COM calls of the multithreaded apartment); the
// running count's lock serialises switching the proxy on and off.
// Not guaranteed: pages in the cache survive a restart.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "interfaces/web_translator.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "web/proxy_server.h"

namespace pellam::web {

class HttpProxyTranslationApp final
    : public ComObject<HttpProxyTranslationApp, DispatchImpl<IHTTPProxyTranslationApp2>,
                       DispatchImpl<IHNProxyPageCache>, ISupportErrorInfo> {
 public:
  HttpProxyTranslationApp();
  ~HttpProxyTranslationApp() override;

  HRESULT get_Running(LONG* running) override;
  HRESULT put_Running(LONG running) override;
  HRESULT get_ServerPort(INT* port) override;
  HRESULT put_ServerPort(INT port) override;
  HRESULT GetPage(BSTR name, BSTR* page_text, BSTR* charset, BSTR* url) override;
  HRESULT SetPage(BSTR page_text, BSTR charset, BSTR url, BSTR* name) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

  // Where the proxy starts looking for a free port (8080 unless changed;
  // tests choose 0, any free port). Call before the proxy is switched on.
  static void SetFirstPort(std::uint16_t port);

  // Shows the taskbar icon with the tip text given, or hides it (nullopt).
  // Called after every put Running under the running count's lock, on the
  // caller's thread: it must hand the work to its own thread and return.
  using TaskbarIconRefresh = std::function<void(std::optional<std::u16string> tip)>;
  static void SetTaskbarIconRefresh(TaskbarIconRefresh refresh);
};

// The taskbar icon's tip in a user-interface language (0 English,
// 1 Japanese, 2 Spanish).
std::u16string TaskbarIconTip(int language);

}  // namespace pellam::web
