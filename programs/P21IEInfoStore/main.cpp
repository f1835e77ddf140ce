// The browser add-in information server, "P21InfoStore.IEInfoServer": a
// windowless local server whose one shared object serves every client. Its
// thread is a single-threaded apartment run by Qt's event loop. The process
// ends 500 ms after the last client reference goes (a client that comes back
// sooner keeps it) and then saves the shared state, which the next start
// restores. It holds the named mutex "P21InfoStore" while it serves, so that
// the user-data tools see it running.
#include <cstdio>

#include <QCoreApplication>

#include "framework/app/app_server_module.h"
#include "interfaces/engine_locator.h"
#include "interfaces/info_store.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/class_factory.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/apartment_context.h"
#include "platform/storage/storage.h"
#include "platform/sys/handle.h"
#include "platform/sys/mutex.h"
#include "tools/browser/ie_info_server.h"

namespace {

using namespace pellam;
using tools::browser::IEInfoServer;

constexpr std::chrono::milliseconds kLinger{500};
constexpr std::chrono::minutes kStartupLimit{2};

// Serves `server` until the module quits; the exit status.
int Serve(QCoreApplication& app, framework::AppServerModule& module, IEInfoServer& server) {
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
  RegisterEngineLocatorIdl();
  RegisterStorageIdl();
  QCoreApplication app(argc, argv);
  ComPtr<IEInfoServer> server;
  std::vector<LocalServerClass> classes{
      {{tools::browser::CLSID_IEInfoServer, u"P21InfoStore.IEInfoServer",
        u"Pellam2020 IEInfoServer Class"},
       [&server] {
         // The one shared instance; the factory's reference does not lock.
         return ComPtr<IClassFactory>(MakeComObject<ClassFactory>(
             [&server] { return ComPtr<IUnknown>(server->Identity()); }));
       }}};
  framework::AppServerModule module(std::move(classes), [&app] {
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  });
  if (auto status = module.HandleRegistration(argc, argv)) return *status;
  module.SetLinger(kLinger, kStartupLimit);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ApartmentContext::Current()->SetPostHook([&app] {
    QMetaObject::invokeMethod(
        &app, [] { ApartmentContext::Current()->RunPending(); }, Qt::QueuedConnection);
  });
  int status = 0;
  try {
    server = MakeComObject<IEInfoServer>(tools::browser::DefaultInfoServerServices());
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
