/*
 * Turns a program name into a served COM class: the name picks a row of the identity table, the
 * row's kind picks the object its factory makes, and RunWindowServer runs the result. The
 * interface descriptions are registered before serving starts.
 */
#include "standins/editors/editor_program.h"

#include "interfaces/applet.h"
#include "interfaces/applet_editors.h"
#include "interfaces/translation_engine.h"
#include "platform/com/class_factory.h"
#include "platform/com/transport/local_server.h"
#include "standins/common/window_server.h"
#include "standins/editors/editor_identities.h"
#include "standins/editors/preferences_editor_object.h"
#include "standins/editors/shared_options_editor_object.h"
#include "standins/editors/tma_editor_object.h"
#include "standins/editors/user_dictionary_editor_object.h"

namespace pellam::standins {

namespace {

// The factory maker captures `identity` by reference, so the row must outlive it; rows of the
// static table do.
LocalServerClass ClassOf(const EditorIdentity& identity) {
  LocalServerClass c;
  c.info = {identity.clsid, std::u16string(identity.progid), std::u16string(identity.title)};
  c.make_factory = [&identity]() -> ComPtr<IClassFactory> {
    if (identity.kind == EditorKind::kSharedOptions) {
      // This factory asks for the program's one object instead of making another at each request.
      return ComPtr<IClassFactory>(MakeComObject<ClassFactory>(
          [&identity] { return SharedOptionsEditorObject::Instance(identity); }));
    }
    if (identity.kind == EditorKind::kPreferences) {
      // std::cref passes the row itself: the object stores a reference, which must not point at a
      // passing copy.
      return ComPtr<IClassFactory>(MakeClassFactory<PreferencesEditorObject>(std::cref(identity)));
    }
    if (identity.kind == EditorKind::kTma) {
      return ComPtr<IClassFactory>(MakeClassFactory<TmaEditorObject>(std::cref(identity)));
    }
    // A kind not tested above ends up here, so a new kind needs its own branch.
    return ComPtr<IClassFactory>(MakeClassFactory<UserDictionaryEditorObject>(std::cref(identity)));
  };
  return c;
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
  return RunWindowServer(argc, argv, ClassOf(identity));
}

}  // namespace pellam::standins
