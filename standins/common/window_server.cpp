/*
 * Runs a program that either changes its registration or serves one class from a Qt event loop.
 * Serving sets up the application, the apartment, the post hook and the session in that order, and
 * takes them down in reverse. Failures end as an exit status.
 */
#include "standins/common/window_server.h"

#include <QApplication>
#include <QTimer>
#include <chrono>

#include "platform/base/hresult_exception.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/apartment_context.h"
#include "platform/fs/file_paths.h"

namespace pellam::standins {
namespace {

constexpr std::chrono::minutes kStartupLimit{2};

int Serve(int argc, char** argv, const LocalServerClass& served) {
  QApplication app(argc, argv);
  ThrowIfFailed(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  // Calls into the apartment run from the Qt event loop.
  ApartmentContext::Current()->SetPostHook([&app] {
    // Queued, so a posted call runs on a later turn of the event loop and not inside the code that
    // posted it.
    QMetaObject::invokeMethod(
        &app, [] { ApartmentContext::Current()->RunPending(); }, Qt::QueuedConnection);
  });
  int status = 0;
  {
    LocalServerSession session;
    const HRESULT hr = session.Begin({&served, 1}, BusNameForProgram(ProgramPath()));
    if (FAILED(hr)) {
      status = ExitWithHresult(hr);
    } else {
      // Checked once only: a client that holds the server at that moment keeps it running, and
      // later the objects must end the program.
      QTimer::singleShot(kStartupLimit, &app, [] {
        if (ServerProcessLockCount() == 0) QCoreApplication::quit();
      });
      status = app.exec();
    }
    session.End();
  }
  // The hook refers to app, so it is removed before app is destroyed.
  ApartmentContext::Current()->SetPostHook(nullptr);
  CoUninitialize();
  return status;
}

}  // namespace

int RunWindowServer(int argc, char** argv, const LocalServerClass& served) {
  try {
    const RegistrationSwitch found = RegistrationSwitchOf(argc, argv);
    if (found != RegistrationSwitch::kNone) {
      const HRESULT hr = found == RegistrationSwitch::kRegister
                             ? RegisterLocalServer({&served.info, 1}, ProgramPath())
                             : UnregisterLocalServer({&served.info, 1}, ProgramPath());
      return FAILED(hr) ? ExitWithHresult(hr) : 0;
    }
    return Serve(argc, argv, served);
  } catch (...) {
    return ExitWithHresult(HresultFromCurrentException());
  }
}

}  // namespace pellam::standins
