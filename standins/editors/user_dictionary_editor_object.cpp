/*
 * Exposes one document through COM by plain file path, turning exceptions into HRESULTs; the file
 * set by opening is the one the name getter reads back.
 */
#include "standins/editors/user_dictionary_editor_object.h"

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::standins {

UserDictionaryEditorObject::UserDictionaryEditorObject(const EditorIdentity& identity)
    : document_(identity, static_cast<IUserDictionaryEditor*>(this)) {}

// A null pointer is refused before the guard, and the result is cleared first so that a failure
// leaves null.
HRESULT UserDictionaryEditorObject::get_FileName(BSTR* file) {
  if (!file) return E_POINTER;
  *file = nullptr;
  return GuardComCall(E_FAIL, [&] {
    *file = AllocBstr(document_.file().u16string());
    return S_OK;
  });
}

HRESULT UserDictionaryEditorObject::OpenFile(BSTR file) {
  return GuardComCall(E_FAIL, [&] {
    document_.Open(std::filesystem::path(std::u16string(BstrView(file))));
    return S_OK;
  });
}

HRESULT UserDictionaryEditorObject::Show(VARIANT_BOOL show) {
  return GuardComCall(E_FAIL, [&] {
    document_.Show(show != VARIANT_FALSE);
    return S_OK;
  });
}

}  // namespace pellam::standins
