// The stand-in user-dictionary editor (and dictionary browser) object:
// IUserDictionaryEditor over one EditorDocument, handed file paths, and the
// applet interface. IDispatch answers with IUserDictionaryEditor.
//
// Threading: the user-interface thread (served from its single-threaded
// apartment). Not guaranteed: anything beyond listing the file.
#pragma once

#include "interfaces/applet_editors.h"
#include "platform/com/com_object.h"
#include "standins/editors/editor_applet.h"

namespace pellam::standins {

class UserDictionaryEditorObject final
    : public ComObject<UserDictionaryEditorObject, DispatchImpl<IUserDictionaryEditor>,
                       EditorApplet> {
 public:
  explicit UserDictionaryEditorObject(const EditorIdentity& identity);

  // Empty until a file is open.
  HRESULT get_FileName(BSTR* file) override;
  // Fails as EditorDocument::Open, keeping the earlier file.
  HRESULT OpenFile(BSTR file) override;
  HRESULT Show(VARIANT_BOOL show) override;

  EditorDocument& document() override { return document_; }

 private:
  EditorDocument document_;
};

}  // namespace pellam::standins
