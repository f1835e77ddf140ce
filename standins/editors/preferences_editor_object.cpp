/*
 * Runs one options dialog at a time on a preferences object set beforehand. ShowPreferencesDialog
 * reads the options into a window and takes a reference to the object itself; the window's finish
 * callback leads to Finished, which writes the changes, tells the notifier and gives up window and
 * reference through the event loop. A count of server-process locks, taken in the constructor and
 * released in the destructor, decides when the program quits.
 */
#include "standins/editors/preferences_editor_object.h"

#include <QCoreApplication>

#include "interfaces/translation_engine.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/local_server.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"

namespace pellam::standins {
namespace {

// The preferences' own interface: the newer one, else the older one.
template <typename Call>
HRESULT CallPreferences(IDispatch* preferences, Call&& call) {
  ComPtr<IDispatch> object(preferences);
  ComPtr<ITranslationPreferences2> newer;
  // `call` is compiled for both interfaces, so the methods it uses must exist in each with fitting
  // arguments.
  if (SUCCEEDED(object.As(&newer))) return call(newer.Get());
  ComPtr<ITranslationPreferences> older;
  if (SUCCEEDED(object.As(&older))) return call(older.Get());
  return E_NOINTERFACE;
}

// Throws at the first tag or value that cannot be read, so no window opens on part of the options.
PreferencesEditorWindow::Options ReadOptions(IDispatch* preferences) {
  Variant tags;
  ThrowIfFailed(
      CallPreferences(preferences, [&](auto* p) { return p->get_PreferenceTags(tags.Receive()); }));
  PreferencesEditorWindow::Options options;
  for (std::u16string& name : VariantToWStringVector(*tags)) {
    Bstr key(name);
    Bstr value;
    ThrowIfFailed(CallPreferences(
        preferences, [&](auto* p) { return p->get_Preference(key.Get(), value.Receive()); }));
    // The name is moved only now, after `key` was made from it.
    options.emplace_back(std::move(name), std::u16string(value.view()));
  }
  return options;
}

}  // namespace

PreferencesEditorObject::PreferencesEditorObject(const EditorIdentity& identity)
    : identity_(identity) {
  CoAddRefServerProcess();
}

PreferencesEditorObject::~PreferencesEditorObject() {
  // The last editor gone: the program ends (unless another was made meanwhile).
  if (CoReleaseServerProcess() == 0 && QCoreApplication::instance()) {
    // Queued, so the count is read again from the event loop and not while this destructor runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
          if (ServerProcessLockCount() == 0) QCoreApplication::quit();
        },
        Qt::QueuedConnection);
  }
}

// Any value but VARIANT_FALSE shows the window, so 1 works as well as VARIANT_TRUE (-1).
HRESULT PreferencesEditorObject::Show(VARIANT_BOOL show) {
  if (window_) window_->setVisible(show != VARIANT_FALSE);
  return S_OK;
}

HRESULT PreferencesEditorObject::get_Modified(VARIANT_BOOL* modified) {
  if (!modified) return E_POINTER;
  *modified = modified_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// The temporary ComPtr takes a reference and Detach passes it to the caller, who must release it;
// the result is null when no preferences were set.
HRESULT PreferencesEditorObject::get_Preferences(IDispatch** preferences) {
  if (!preferences) return E_POINTER;
  *preferences = ComPtr<IDispatch>(preferences_).Detach();
  return S_OK;
}

HRESULT PreferencesEditorObject::put_Preferences(IDispatch* preferences) {
  preferences_ = preferences;
  return S_OK;
}

// Cancel runs Finished before it returns, so `window_` is already empty afterwards and a new
// dialog can be shown.
HRESULT PreferencesEditorObject::ClosePreferencesDialog() {
  if (window_) window_->Cancel();
  return S_OK;
}

HRESULT PreferencesEditorObject::ShowPreferencesDialog(LONG, BSTR name, IDispatch* notifier, LONG) {
  return GuardComCall({}, [&]() -> HRESULT {
    if (!preferences_ || window_) return E_UNEXPECTED;
    std::u16string title(BstrView(name));
    if (title.empty()) title = identity_.title;
    // The options are read before any member changes; a failure leaves the object without a
    // window, ready for another try.
    window_ = std::make_unique<PreferencesEditorWindow>(title, ReadOptions(preferences_.Get()));
    notifier_.reset();
    // The notifier is optional: one without the expected interface leaves `notifier_` empty, and
    // the dialog still opens.
    if (notifier) (void)ComPtr<IDispatch>(notifier).As(&notifier_);
    modified_ = false;
    window_->OnFinished([this](bool accepted, const PreferencesEditorWindow::Options& changes) {
      Finished(accepted, changes);
    });
    // Keeps the object alive even if the caller releases it now; the callback above relies on
    // `this` until the window ends.
    self_ = ComPtr<IUnknown>(Identity());
    window_->show();
    window_->raise();
    window_->activateWindow();
    return S_OK;
  });
}

void PreferencesEditorObject::Finished(bool accepted,
                                       const PreferencesEditorWindow::Options& changes) {
  if (accepted) {
    for (const auto& [name, value] : changes) {
      Bstr key(name);
      Bstr text(value);
      // An option the engine refuses keeps its value; the others are written.
      if (SUCCEEDED(CallPreferences(preferences_.Get(), [&](auto* p) {
            return p->put_Preference(key.Get(), text.Get());
          }))) {
        // Set by a write that succeeded, so OK with nothing changed leaves it false.
        modified_ = true;
      }
    }
  }
  // Moving the notifier out first means it is called once. `window_` is still set during the call,
  // so a ShowPreferencesDialog made from inside it gets E_UNEXPECTED.
  if (const ComPtr<IPreferencesEditorNotifier> notifier = std::move(notifier_)) {
    (void)notifier->NoteShowPreferencesDialogFinished(static_cast<IPreferencesEditor*>(this));
  }
  // The window goes from the event loop, never inside its own handler;
  // the object's hold on itself goes with it.
  std::shared_ptr<PreferencesEditorWindow> window(std::move(window_));
  // The lambda does nothing when run; destroying its captures frees the window and the reference.
  // The shared_ptr keeps the lambda copyable, which a captured unique_ptr would not.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [window, keep = std::move(self_)] {}, Qt::QueuedConnection);
}

}  // namespace pellam::standins
