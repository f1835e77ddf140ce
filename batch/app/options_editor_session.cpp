#include "batch/app/options_editor_session.h"

#include <atomic>

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "common/style/preferences_accessor.h"
#include "interfaces/applet_editors.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/transport/com_transport.h"
#include "platform/sys/event.h"

namespace pellam::batch {
namespace {

// One step of the wait, between two turns of the program's own events.
constexpr DWORD kWaitStepMs = 50;

// The notifier handed to the editor. It ends the wait when the editor
// reports, or when every reference but the caller's own is gone once the
// editor held one. The caller enables the owner window again on its own
// thread when the editing ends (EnableOwner), whatever ended it.
class EditorNotifier final
    : public ComObject<EditorNotifier, DispatchImpl<IPreferencesEditorNotifier>> {
 public:
  EditorNotifier(QWidget* owner, HANDLE done) : owner_(owner), done_(done) {
    if (owner_) owner_->setEnabled(false);
  }

  HRESULT NoteShowPreferencesDialogFinished(IDispatch*) override {
    SetEvent(done_);
    return S_OK;
  }

  void EnableOwner() {
    if (owner_) owner_->setEnabled(true);
  }

  // Called once the editor was handed the notifier.
  void HandedOut() { handed_out_ = true; }

  ULONG Release() override {
    const bool ends = handed_out_.load();
    const ULONG left = ComObject::Release();
    // Only the caller's reference is left: the editor can no longer report.
    if (left == 1 && ends) SetEvent(done_);
    return left;
  }

 private:
  QPointer<QWidget> owner_;
  HANDLE done_;
  std::atomic<bool> handed_out_{false};
};

// Enables the owner window when the editing ends, on every way out.
struct OwnerEnabler {
  EditorNotifier& notifier;
  ~OwnerEnabler() { notifier.EnableOwner(); }
};

}  // namespace

bool StartOptionsEditor(QWidget* owner, IDispatch* editor, IDispatch* preferences,
                        std::u16string_view name, const std::function<bool()>& quitting) {
  const ComPtr<IDispatch> keep(editor);
  const UniqueHandle done(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  if (!done) throw HresultException(E_OUTOFMEMORY);
  // Made first, so that every way out below enables the owner again.
  const ComPtr<EditorNotifier> notifier = MakeComObject<EditorNotifier>(owner, done.get());
  const OwnerEnabler enabler{*notifier};
  ComPtr<IPreferencesEditor> typed;
  if (!editor || FAILED(keep.As(&typed))) throw HresultException(E_NOINTERFACE);
  ThrowIfFailed(typed->put_Preferences(preferences));
  const PreferencesAccessor accessor(preferences);
  const unsigned before = accessor.GetChangeCount();
  ThrowIfFailed(typed->ShowPreferencesDialog(
      0, Bstr(name).Get(), static_cast<IPreferencesEditorNotifier*>(notifier.Get()), 0));
  notifier->HandedOut();
  for (;;) {
    const HRESULT hr = WaitForCallbackFrom(typed.Get(), done.get(), kWaitStepMs);
    if (hr != RPC_S_CALLPENDING) break;  // reported, let go, or the editor's process left
    QCoreApplication::processEvents(QEventLoop::AllEvents, kWaitStepMs);
    if (quitting && quitting()) break;
  }
  return accessor.GetChangeCount() != before;
}

}  // namespace pellam::batch
