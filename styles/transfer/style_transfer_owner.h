// What the style transfer asks of the window that runs it: the file
// choosers, the per-file clash question, alerts and the display names of a
// style's references. The style manager's window answers with dialogs
// (styles/app); tests answer from a script. NewNameRules is what the clash
// question checks a typed name against; the importer gives it.
//
// Threading: the thread that runs the transfer, the user-interface thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/dispatch.h"

namespace pellam::styles {

class NewNameRules {
 public:
  // The longest new name the question accepts.
  virtual int GetNewNameLimit(LONG kind) = 0;
  // Puts a typed name into the form the engine keeps (upper case for some
  // kinds of some directions); true when that changed it.
  virtual bool NormalizeNewName(LONG kind, std::u16string& name) = 0;
  // Whether the file may take the new name; otherwise `error` says why.
  virtual bool CheckNewName(LONG kind, std::u16string_view new_name, std::u16string& error) = 0;

 protected:
  ~NewNameRules() = default;
};

class StyleTransferOwner {
 public:
  // The answer to a clash: keep the imported file over the existing one,
  // save it under a new name, or stop the import.
  struct ClashAnswer {
    enum class Choice { kOverwrite, kNewName, kCancel } choice = Choice::kCancel;
    std::u16string new_name;
  };

  // The save chooser, offering `initial_name`; nullopt when cancelled.
  virtual std::optional<std::filesystem::path> ChooseExportFile(
      std::string_view extension, std::u16string_view initial_name) = 0;
  // The open chooser; nullopt when cancelled.
  virtual std::optional<std::filesystem::path> ChooseImportFile(std::string_view extension) = 0;
  // A file the import would write exists already. `rules` is null when no
  // new name can be offered (the engine cannot name the file anew).
  virtual ClashAnswer AskClash(LONG kind, const std::filesystem::path& existing,
                               std::u16string_view display_name, NewNameRules* rules) = 0;
  // An alert (302 message, 304 error) with its first insert.
  virtual void ShowTransferAlert(int alert, std::u16string_view text) = 0;
  // The name shown for a reference of the style.
  virtual std::u16string DisplayName(IDispatch* prefs, std::u16string_view reference) = 0;
  // 0 English, anything else Japanese.
  virtual int ui_index() const = 0;

  // Alert 304 of a style file that could not be written or read.
  void ShowStyleFileError() {
    ShowTransferAlert(304, ui_index() == 0 ? std::u16string_view(u"Save Style File Error")
                                           : u"翻訳スタイルファイルの保存に失敗しました。");
  }

 protected:
  ~StyleTransferOwner() = default;
};

}  // namespace pellam::styles
