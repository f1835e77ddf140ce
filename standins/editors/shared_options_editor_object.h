// The stand-in shared-options editor object: the applet interface over a
// document without a file (its window lists nothing). One object per
// program, so starting the editor again brings the same window forward.
// While its window is open the object keeps itself, and so its program,
// alive; closing the window or Quit lets it go.
//
// Threading: the user-interface thread (served from its single-threaded
// apartment). Not guaranteed: any options are shown or edited.
#pragma once

#include "platform/com/com_object.h"
#include "standins/editors/editor_applet.h"

namespace pellam::standins {

class SharedOptionsEditorObject final : public ComObject<SharedOptionsEditorObject, EditorApplet> {
 public:
  explicit SharedOptionsEditorObject(const EditorIdentity& identity);
  ~SharedOptionsEditorObject() override;

  // The program's object, made when there is none.
  static ComPtr<IUnknown> Instance(const EditorIdentity& identity);

  HRESULT Command(LONG command, BSTR names, BSTR pair) override;
  HRESULT Quit(LONG* result) override;

  EditorDocument& document() override { return document_; }

 private:
  // Drops the object's hold on itself from the event loop, never while its
  // window's close is running.
  void LetGo();

  EditorDocument document_;
  ComPtr<IUnknown> self_;
};

}  // namespace pellam::standins
