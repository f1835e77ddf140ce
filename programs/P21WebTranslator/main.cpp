// The web-page translator, "P21WebTranslator.Application": a local server
// whose application object switches the local proxy on and off. With
// "-Startup" it switches the proxy on itself and serves until a client
// switches it off again. The server runs on its own thread; the main
// thread runs the window system's loop for the taskbar icon shown while the
// proxy runs (on the offscreen platform when there is no display).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QApplication>

#include "common/prefs/common_prefs_file.h"
#include "framework/texts/ui_language_loader.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/info_store.h"
#include "interfaces/web_translator.h"
#include "platform/com/class_factory.h"
#include "platform/com/transport/local_server.h"
#include "platform/storage/storage.h"
#include "programs/P21WebTranslator/taskbar_icon.h"
#include "web/web_translator_app.h"

namespace {

using namespace pellam;

// Serves the application object until the last client has gone; with
// "-Startup" the proxy is switched on first. The exit status.
int Serve(int argc, char** argv, LocalServerOptions options) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  {
    CommonPrefsFile common;
    // The program's own rule: a first start follows the locale and writes
    // nothing.
    framework::LoadUiLanguage(common, framework::UserLocaleName(),
                              framework::FirstStart::kFollowLocale);
  }
  if (HasWholeSwitch(argc, argv, "Startup")) {
    const HRESULT hr = MakeComObject<web::HttpProxyTranslationApp>()->put_Running(1);
    if (SUCCEEDED(hr)) {
      // The running object table holds the application until a client
      // switches the proxy off; no client need come before that.
      options.idle_limit = std::chrono::hours(24 * 365);
    } else {
      std::fprintf(stderr, "P21WebTranslator: the proxy did not start (0x%08X)\n",
                   static_cast<unsigned>(hr));
    }
  }
  const int status = RunLocalServer(argc, argv, options);
  CoUninitialize();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A browser that goes away mid-answer must not end the proxy.
  ::signal(SIGPIPE, SIG_IGN);
  RegisterWebTranslatorIdl();
  // The engine servers and the information server it calls; style records
  // cross to the engine's preferences as streams.
  RegisterEngineInterfaces();
  RegisterInfoStoreIdl();
  RegisterStorageIdl();
  LocalServerOptions options;
  options.classes.push_back(
      {{CLSID_WebTranslatorApp, u"P21WebTranslator.Application",
        u"Pellam2020 Web Translator Application Class", u"1"},
       [] { return ComPtr<IClassFactory>(MakeClassFactory<web::HttpProxyTranslationApp>()); }});
  if (RegistrationSwitchOf(argc, argv) != RegistrationSwitch::kNone) {
    return RunLocalServer(argc, argv, options);
  }
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  QApplication app(argc, argv);
  TaskbarIcon icon;
  web::HttpProxyTranslationApp::SetTaskbarIconRefresh(
      [&icon](std::optional<std::u16string> tip) { icon.Post(std::move(tip)); });
  int status = 0;
  std::thread server([&] {
    status = Serve(argc, argv, options);
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  });
  QApplication::exec();
  server.join();
  web::HttpProxyTranslationApp::SetTaskbarIconRefresh(nullptr);
  return status;
}
