// The stand-in options editor object of the English and Japanese engines
// (IPreferencesEditor): handed a style's preferences object, it shows them
// in a window of their own (PreferencesEditorWindow); OK writes the options
// the user changed into that object, Cancel writes nothing, and either way
// the caller's notifier hears NoteShowPreferencesDialogFinished once. While
// its window is open the object keeps itself, and so its program, alive.
//
// Threading: the user-interface thread (served from its single-threaded
// apartment). Not guaranteed: options whose values are not text (every
// option is shown as its text).
#pragma once

#include <memory>

#include "interfaces/applet_editors.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "standins/editors/editor_identities.h"
#include "standins/editors/preferences_editor_window.h"

namespace pellam::standins {

class PreferencesEditorObject final
    : public ComObject<PreferencesEditorObject, DispatchImpl<IPreferencesEditor>> {
 public:
  explicit PreferencesEditorObject(const EditorIdentity& identity);
  ~PreferencesEditorObject() override;

  // Shows or hides an open window; nothing without one.
  HRESULT Show(VARIANT_BOOL show) override;
  // Whether the last editing ended with OK and a change.
  HRESULT get_Modified(VARIANT_BOOL* modified) override;
  HRESULT get_Preferences(IDispatch** preferences) override;
  HRESULT put_Preferences(IDispatch* preferences) override;
  HRESULT ClosePreferencesDialog() override;
  // E_UNEXPECTED without preferences or while a window is open; the
  // preferences' own failure when they cannot be read.
  HRESULT ShowPreferencesDialog(LONG parent, BSTR name, IDispatch* notifier, LONG flags) override;

  PreferencesEditorWindow* window() const { return window_.get(); }

 private:
  void Finished(bool accepted, const PreferencesEditorWindow::Options& changes);

  const EditorIdentity& identity_;
  ComPtr<IDispatch> preferences_;
  ComPtr<IPreferencesEditorNotifier> notifier_;
  std::unique_ptr<PreferencesEditorWindow> window_;
  ComPtr<IUnknown> self_;  // while the window is open
  bool modified_ = false;
};

}  // namespace pellam::standins
