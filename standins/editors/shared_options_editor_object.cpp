/*
 * Serves one shared-options object per program. Instance finds or makes it, a successful Command
 * makes it hold itself, and closing the window or a successful Quit drops that hold.
 */
#include "standins/editors/shared_options_editor_object.h"

#include <QCoreApplication>
#include <utility>

namespace pellam::standins {

namespace {

// Not a counted reference: the constructor sets it and the destructor clears it, so it never keeps
// the object alive.
SharedOptionsEditorObject* instance = nullptr;

}  // namespace

SharedOptionsEditorObject::SharedOptionsEditorObject(const EditorIdentity& identity)
    : document_(identity, Identity()) {
  instance = this;
  // A document without a file has no table entry to revoke on closing.
  document_.window().OnClosed([this] { LetGo(); });
}

SharedOptionsEditorObject::~SharedOptionsEditorObject() {
  instance = nullptr;
}

ComPtr<IUnknown> SharedOptionsEditorObject::Instance(const EditorIdentity& identity) {
  if (instance) return ComPtr<IUnknown>(instance->Identity());
  const ComPtr<SharedOptionsEditorObject> made = MakeComObject<SharedOptionsEditorObject>(identity);
  return ComPtr<IUnknown>(made->Identity());
}

HRESULT SharedOptionsEditorObject::Command(LONG command, BSTR names, BSTR pair) {
  const HRESULT hr = EditorApplet::Command(command, names, pair);
  // Taken only on success; a repeated Command just replaces the hold with an equal one.
  if (SUCCEEDED(hr)) self_ = ComPtr<IUnknown>(Identity());
  return hr;
}

HRESULT SharedOptionsEditorObject::Quit(LONG* result) {
  const HRESULT hr = EditorApplet::Quit(result);
  if (SUCCEEDED(hr)) LetGo();
  return hr;
}

void SharedOptionsEditorObject::LetGo() {
  // A Quit after the window was closed finds no hold left and posts nothing.
  if (!self_) return;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [keep = std::move(self_)] {}, Qt::QueuedConnection);
}

}  // namespace pellam::standins
