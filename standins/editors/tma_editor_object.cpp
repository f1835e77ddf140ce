#include "standins/editors/tma_editor_object.h"

#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/text/char_class.h"

namespace pellam::standins {

namespace {

constexpr std::u16string_view kFileScheme = u"file://";

}  // namespace

std::filesystem::path PathOfFileUrl(std::u16string_view url) {
  if (url.size() < kFileScheme.size() ||
      !EqualsIgnoreCase(url.substr(0, kFileScheme.size()), kFileScheme)) {
    throw HresultException(E_INVALIDARG);
  }
  std::filesystem::path path(std::u16string(url.substr(kFileScheme.size())));
  if (!path.is_absolute()) throw HresultException(E_INVALIDARG);
  return path;
}

TmaEditorObject::TmaEditorObject(const EditorIdentity& identity)
    : document_(identity, static_cast<ITmaEditor*>(this)) {}

HRESULT TmaEditorObject::get_FileUrl(BSTR* url) {
  if (!url) return E_POINTER;
  *url = nullptr;
  return GuardComCall(E_FAIL, [&] {
    const std::u16string file = document_.file().u16string();
    *url = AllocBstr(file.empty() ? file : std::u16string(kFileScheme) + file);
    return S_OK;
  });
}

HRESULT TmaEditorObject::OpenUrl(BSTR url) {
  return GuardComCall(E_FAIL, [&] {
    document_.Open(PathOfFileUrl(BstrView(url)));
    return S_OK;
  });
}

HRESULT TmaEditorObject::Close() {
  return GuardComCall(E_FAIL, [&] {
    document_.Close();
    return S_OK;
  });
}

// Compares with VARIANT_FALSE, so any nonzero value shows, not only VARIANT_TRUE (-1).
HRESULT TmaEditorObject::Show(VARIANT_BOOL show) {
  return GuardComCall(E_FAIL, [&] {
    document_.Show(show != VARIANT_FALSE);
    return S_OK;
  });
}

}  // namespace pellam::standins
