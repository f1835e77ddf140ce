// The stand-in example-sentence (TMA) editor object: ITmaEditor over one
// EditorDocument, handed "file://" URLs (the path follows the prefix as it
// is, no escapes), and the applet interface. IDispatch answers with
// ITmaEditor.
//
// Threading: the user-interface thread (served from its single-threaded
// apartment). Not guaranteed: URLs of other schemes (refused).
#pragma once

#include <filesystem>
#include <string_view>

#include "interfaces/applet_editors.h"
#include "platform/com/com_object.h"
#include "standins/editors/editor_applet.h"

namespace pellam::standins {

class TmaEditorObject final
    : public ComObject<TmaEditorObject, DispatchImpl<ITmaEditor>, EditorApplet> {
 public:
  explicit TmaEditorObject(const EditorIdentity& identity);

  // "file://" and the open file; empty until a file is open.
  HRESULT get_FileUrl(BSTR* url) override;
  // E_INVALIDARG for a URL that is not "file://" and an absolute path;
  // otherwise fails as EditorDocument::Open, keeping the earlier file.
  HRESULT OpenUrl(BSTR url) override;
  HRESULT Close() override;
  HRESULT Show(VARIANT_BOOL show) override;

  EditorDocument& document() override { return document_; }

 private:
  EditorDocument document_;
};

// The path of a "file://" URL (scheme in any case); raises E_INVALIDARG
// when `url` is none or its path is not absolute.
std::filesystem::path PathOfFileUrl(std::u16string_view url);

}  // namespace pellam::standins
