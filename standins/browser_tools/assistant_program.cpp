#include "standins/browser_tools/assistant_program.h"

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <vector>

#include "interfaces/browser_tools.h"
#include "interfaces/info_store.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/class_factory.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/apartment_context.h"
#include "platform/com/transport/local_server.h"
#include "platform/fs/file_paths.h"
#include "standins/browser_tools/translation_assistant_object.h"

namespace pellam::standins {
namespace {

constexpr std::chrono::minutes kStartupLimit{2};
constexpr CLSID kAssistantClsid = MakeGuid("0D6E4C55-3B1A-4E7B-9F20-6A8C2D41B7E3");

LocalServerClass AssistantClass() {
  LocalServerClass c;
  c.info = {kAssistantClsid, u"P21TranslationAssistant.Application",
            u"Translation assistant (stand-in)"};
  c.make_factory = [] {
    return ComPtr<IClassFactory>(
        MakeComObject<ClassFactory>([] { return TranslationAssistantObject::Instance(); }));
  };
  return c;
}

int Serve(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ThrowIfFailed(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  ApartmentContext::Current()->SetPostHook([&app] {
    QMetaObject::invokeMethod(
        &app, [] { ApartmentContext::Current()->RunPending(); }, Qt::QueuedConnection);
  });
  int status = 0;
  {
    const std::vector<LocalServerClass> classes{AssistantClass()};
    LocalServerSession session;
    const HRESULT hr = session.Begin(classes, BusNameForProgram(ProgramPath()));
    if (FAILED(hr)) {
      status = ExitWithHresult(hr);
    } else {
      QTimer::singleShot(kStartupLimit, &app, [] {
        if (ServerProcessLockCount() == 0) QCoreApplication::quit();
      });
      status = app.exec();
    }
    session.End();
  }
  ApartmentContext::Current()->SetPostHook(nullptr);
  CoUninitialize();
  return status;
}

}  // namespace

int RunAssistantProgram(int argc, char** argv) {
  RegisterBrowserToolsIdl();
  RegisterInfoStoreIdl();
  try {
    const RegistrationSwitch found = RegistrationSwitchOf(argc, argv);
    if (found != RegistrationSwitch::kNone) {
      const LocalServerClassInfo info = AssistantClass().info;
      const HRESULT hr = found == RegistrationSwitch::kRegister
                             ? RegisterLocalServer({&info, 1}, ProgramPath())
                             : UnregisterLocalServer({&info, 1}, ProgramPath());
      return FAILED(hr) ? ExitWithHresult(hr) : 0;
    }
    return Serve(argc, argv);
  } catch (...) {
    return ExitWithHresult(HresultFromCurrentException());
  }
}

}  // namespace pellam::standins
