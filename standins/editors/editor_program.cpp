#include "standins/editors/editor_program.h"

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <vector>

#include "interfaces/applet.h"
#include "interfaces/applet_editors.h"
#include "interfaces/translation_engine.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/class_factory.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/apartment_context.h"
#include "platform/com/transport/local_server.h"
#include "platform/fs/file_paths.h"
#include "standins/editors/editor_identities.h"
#include "standins/editors/preferences_editor_object.h"
#include "standins/editors/shared_options_editor_object.h"
#include "standins/editors/tma_editor_object.h"
#include "standins/editors/user_dictionary_editor_object.h"

namespace pellam::standins {

namespace {

constexpr std::chrono::minutes kStartupLimit{2};

LocalServerClass ClassOf(const EditorIdentity& identity) {
  LocalServerClass c;
  c.info = {identity.clsid, std::u16string(identity.progid), std::u16string(identity.title)};
  c.make_factory = [&identity]() -> ComPtr<IClassFactory> {
    if (identity.kind == EditorKind::kSharedOptions) {
      return ComPtr<IClassFactory>(MakeComObject<ClassFactory>(
          [&identity] { return SharedOptionsEditorObject::Instance(identity); }));
    }
    if (identity.kind == EditorKind::kPreferences) {
      return ComPtr<IClassFactory>(MakeClassFactory<PreferencesEditorObject>(std::cref(identity)));
    }
    if (identity.kind == EditorKind::kTma) {
      return ComPtr<IClassFactory>(MakeClassFactory<TmaEditorObject>(std::cref(identity)));
    }
    return ComPtr<IClassFactory>(MakeClassFactory<UserDictionaryEditorObject>(std::cref(identity)));
  };
  return c;
}

int Serve(const EditorIdentity& identity, int argc, char** argv) {
  QApplication app(argc, argv);
  ThrowIfFailed(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  // Calls into the apartment run from the Qt event loop.
  ApartmentContext::Current()->SetPostHook([&app] {
    QMetaObject::invokeMethod(
        &app, [] { ApartmentContext::Current()->RunPending(); }, Qt::QueuedConnection);
  });
  int status = 0;
  {
    const std::vector<LocalServerClass> classes{ClassOf(identity)};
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

int RunEditorProgram(std::string_view program, int argc, char** argv) {
  const EditorIdentity* row = FindEditorIdentity(program);
  if (row == nullptr) return 1;
  const EditorIdentity& identity = *row;
  RegisterAppletIdl();
  RegisterAppletEditorsIdl();
  // The options editor reads the style it is handed through its interfaces.
  RegisterTranslationEngineIdl();
  try {
    const RegistrationSwitch found = RegistrationSwitchOf(argc, argv);
    if (found != RegistrationSwitch::kNone) {
      const LocalServerClassInfo info = ClassOf(identity).info;
      const HRESULT hr = found == RegistrationSwitch::kRegister
                             ? RegisterLocalServer({&info, 1}, ProgramPath())
                             : UnregisterLocalServer({&info, 1}, ProgramPath());
      return FAILED(hr) ? ExitWithHresult(hr) : 0;
    }
    return Serve(identity, argc, argv);
  } catch (...) {
    return ExitWithHresult(HresultFromCurrentException());
  }
}

}  // namespace pellam::standins
