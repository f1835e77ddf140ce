// The browser add-in information server, "P21InfoStore.IEInfoServer": a
// windowless local server whose one shared object serves every client. Its
// thread is a single-threaded apartment run by Qt's event loop. The process
// ends 500 ms after the last client reference goes (a client that comes back
// sooner keeps it) and then saves the shared state, which the next start
// restores. While it starts a tool for a client it shows a small busy
// window; without a display (no DISPLAY or WAYLAND_DISPLAY, and no Qt
// platform named) it serves all the same, the window drawn off screen. It
// holds the named mutex "P21InfoStore" while it serves, so that the
// user-data tools see it running.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QApplication>

#include "framework/app/app_server_module.h"
#include "interfaces/applet.h"
#include "interfaces/browser_tools.h"
#include "interfaces/engine_locator.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/info_store.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/class_factory.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/apartment_context.h"
#include "platform/com/transport/class_registration.h"
#include "platform/storage/storage.h"
#include "platform/sys/handle.h"
#include "platform/sys/mutex.h"
#include "tools/browser/busy/busy_window.h"
#include "tools/browser/ie_info_server.h"
#include "tools/startup/module_registration.h"

namespace {

using namespace pellam;
using tools::browser::IEInfoServer;

constexpr std::chrono::milliseconds kLinger{500};
constexpr char16_t kProgId[] = u"P21InfoStore.IEInfoServer";

// A server started by the bus may have no display to show its busy window on.
void ChooseOffscreenWithoutDisplay() {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM")) {
    return;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

constexpr std::chrono::minutes kStartupLimit{2};

// Serves `server` until the module quits; the exit status.
int Serve(QApplication& app, framework::AppServerModule& module, IEInfoServer& server) {
  // The user-data tools test this name; the mutex is ours until we exit.
  const UniqueHandle mutex(CreateMutex(nullptr, TRUE, u"P21InfoStore"));
  try {
    server.Restore();
  } catch (...) {
    // A damaged or unreadable saved state never stops the server.
    std::fprintf(stderr, "P21IEInfoStore: the saved state was not restored (0x%08X)\n",
                 static_cast<unsigned>(HresultFromCurrentException()));
  }
  if (!module.Begin()) {
    std::fprintf(stderr, "P21IEInfoStore: another instance serves\n");
    return 1;
  }
  QCoreApplication::exec();
  module.End();
  const HRESULT saved = GuardComCall({}, [&] {
    server.Store();
    return S_OK;
  });
  return FAILED(saved) ? ExitWithHresult(saved) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterInfoStoreIdl();
  RegisterBrowserToolsIdl();
  RegisterAppletIdl();
  RegisterEngineLocatorIdl();
  RegisterStorageIdl();
  const tools::startup::ModuleRegistration registration(
      {tools::browser::CLSID_IEInfoServer, kProgId, &BEXAINFOSTORELibDescriptor(), true});
  if (auto status = registration.HandleSwitch(argc, argv)) return *status;
  ChooseOffscreenWithoutDisplay();
  QApplication app(argc, argv);
  // The last window closing never ends the server: only its clients do.
  QApplication::setQuitOnLastWindowClosed(false);
  ComPtr<IEInfoServer> server;
  std::vector<LocalServerClass> classes{
      {{tools::browser::CLSID_IEInfoServer, kProgId, u"Pellam2020 IEInfoServer Class"}, [&server] {
         // The one shared instance; the factory's reference does not lock.
         return ComPtr<IClassFactory>(MakeComObject<ClassFactory>(
             [&server] { return ComPtr<IUnknown>(server->Identity()); }));
       }}};
  framework::AppServerModule module(std::move(classes), [&app] {
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  });
  module.SetLinger(kLinger, kStartupLimit);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // While the busy window comes up, calls for the apartment wait: the
  // command that shows it holds the object until the tool has started.
  bool held = false;
  bool missed = false;
  ApartmentContext::Current()->SetPostHook([&app, &held, &missed] {
    QMetaObject::invokeMethod(
        &app,
        [&held, &missed] {
          if (held) {
            missed = true;
            return;
          }
          ApartmentContext::Current()->RunPending();
        },
        Qt::QueuedConnection);
  });
  int status = 0;
  try {
    tools::browser::InfoServerServices services = tools::browser::DefaultInfoServerServices();
    services.show_busy = [&app, &held, &missed](LONG owner) -> std::shared_ptr<void> {
      held = true;
      std::shared_ptr<void> window =
          tools::browser::BusyWindow::Show(static_cast<std::uint32_t>(owner));
      held = false;
      if (std::exchange(missed, false)) {
        QMetaObject::invokeMethod(
            &app, [] { ApartmentContext::Current()->RunPending(); }, Qt::QueuedConnection);
      }
      return window;
    };
    server = MakeComObject<IEInfoServer>(std::move(services));
    status = Serve(app, module, *server);
  } catch (...) {
    status = ExitWithHresult(HresultFromCurrentException());
  }
  module.End();
  server.reset();
  ApartmentContext::Current()->SetPostHook(nullptr);
  CoUninitialize();
  return status;
}
