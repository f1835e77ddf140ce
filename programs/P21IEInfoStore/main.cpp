// The browser add-in information server, "P21InfoStore.IEInfoServer": a
// windowless local server whose one shared object serves every client. Its
// thread is a single-threaded apartment run by Qt's event loop. The process
// ends 500 ms after the last client reference goes (a client that comes back
// sooner keeps it) and then saves the shared state, which the next start
// restores. It holds the named mutex "P21InfoStore" while it serves, so that
// the user-data tools see it running.
#include <cstdio>

#include <QCoreApplication>

#include "common/prefs/product_key.h"
#include "framework/app/app_server_module.h"
#include "interfaces/engine_locator.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/info_store.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/class_factory.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/apartment_context.h"
#include "platform/com/transport/class_registration.h"
#include "platform/fs/file_paths.h"
#include "platform/registry/registrar.h"
#include "platform/registry/type_library_keys.h"
#include "platform/storage/storage.h"
#include "platform/sys/handle.h"
#include "platform/sys/mutex.h"
#include "platform/text/utf.h"
#include "tools/browser/ie_info_server.h"

namespace {

using namespace pellam;
using tools::browser::IEInfoServer;

constexpr std::chrono::milliseconds kLinger{500};
constexpr WORD kScriptResource = 101;
constexpr char16_t kProgId[] = u"P21InfoStore.IEInfoServer";

// "-RegServer" / "-UnregServer" (whole arguments): the registration script,
// the type library's keys and the bus service file, the first failure ending
// it; the exit status. Nullopt without a switch.
std::optional<int> HandleRegistration(int argc, char** argv) {
  const RegistrationSwitch found = RegistrationSwitchOf(argc, argv);
  if (found == RegistrationSwitch::kNone) return std::nullopt;
  const bool do_register = found == RegistrationSwitch::kRegister;
  const HRESULT hr = GuardComCall({}, [&] {
    const std::filesystem::path program = ProgramPath();
    const std::u16string product = ToUtf16(kEngineFamilyName);
    const std::pair<std::u16string, std::u16string> replacements[] = {
        {u"ProgID", kProgId},
        {u"ClsID", GuidToU16String(tools::browser::CLSID_IEInfoServer)},
        {u"LibID", GuidToU16String(BEXAINFOSTORELibDescriptor().libid)},
        {u"Product", product},
        {u"MODULE", ToUtf16(program.string())},
        {u"RegCompany", ToUtf16(kCompanyName)},
        {u"RegProduct", ToUtf16(kProductName)},
        {u"ProductJ", u"ペラム2020"},
        {u"ProductFullNameJ", u"ペラム2020"},
    };
    HRESULT step = RunRegistrationScript(kScriptResource, replacements, do_register);
    if (SUCCEEDED(step)) {
      step = do_register ? RegisterTypeLibraryKeys(BEXAINFOSTORELibDescriptor(), program)
                         : UnregisterTypeLibraryKeys(BEXAINFOSTORELibDescriptor());
    }
    if (SUCCEEDED(step)) {
      step = do_register ? WriteProgramServiceFile(program) : RemoveProgramServiceFile(program);
    }
    return step;
  });
  return FAILED(hr) ? ExitWithHresult(hr) : 0;
}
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
  if (auto status = HandleRegistration(argc, argv)) return *status;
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
