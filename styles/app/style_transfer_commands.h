// StyleTransferCommands: the main window's Export (32801) and Import (32800)
// commands around the style transfer (styles/transfer), and the dialogs the
// transfer asks for: the save and open choosers (filter "Export Style File
// (*.HNXEJ)" or its Japanese text), the clash question
// (OverwriteOrNewDialog) and alerts 302 and 304.
//   Export: a copy of the selected style is written with its files.
//   Import: the file is read into a
//   copy of the pair's default style, the window asks for the style's name
//   (its Rename prompt, the name read from the file as the old name), the
//   files are written, and the window stores the style under the new name
//   with that display name.
// The window disables itself and applies its style limit around the
// commands. The commands that take over
// styles and user data of older versions (32810-32812, 32820, 32821) run
// hooks that stay empty until that work lands; their probes answer false, so
// the commands are disabled.
//
// Threading: the user-interface thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "styles/transfer/style_transfer_owner.h"

namespace pellam::styles {

class StyleTransferCommands final : private StyleTransferOwner {
 public:
  static constexpr int kImportStyle = 32800;
  static constexpr int kExportStyle = 32801;
  static constexpr int kImportVersion3Styles = 32810;
  static constexpr int kImportVersion4Styles = 32811;
  static constexpr int kImportVersion4Folder = 32812;
  static constexpr int kImportVersion3UserData = 32820;
  static constexpr int kImportVersion4UserData = 32821;

  // What the commands need of the main window.
  class Window {
   public:
    virtual QWidget* widget() = 0;
    virtual std::string TransferPair() = 0;
    virtual ComPtr<IDispatch> TransferEngine() = 0;
    // The selected style's id and preferences; nullopt without a selection.
    virtual std::optional<std::string> SelectedStyleId() = 0;
    virtual IDispatch* StylePreferences(std::string_view id) = 0;
    // The name prompt for an imported style; nullopt when cancelled.
    virtual std::optional<std::string> AskImportedStyleName(const std::string& read_name) = 0;
    // Stores the style as a new one under `name` with that display name.
    virtual void StoreImportedStyle(const std::string& name, IDispatch* prefs) = 0;

   protected:
    ~Window() = default;
  };

  // The older versions' commands, filled by later work: whether the
  // version's styles exist (read once) and what a command does.
  struct OlderVersionHooks {
    std::function<bool()> has_version3_styles;
    std::function<bool()> has_version4_styles;
    std::function<void(int command)> run;
  };

  StyleTransferCommands(Window& window, int ui_index, OlderVersionHooks hooks = {});

  void Export();
  void Import();
  bool IsOlderVersionCommandEnabled(int command) const;
  void RunOlderVersionCommand(int command);

 private:
  // StyleTransferOwner
  std::optional<std::filesystem::path> ChooseExportFile(std::string_view extension,
                                                        std::u16string_view initial_name) override;
  std::optional<std::filesystem::path> ChooseImportFile(std::string_view extension) override;
  ClashAnswer AskClash(LONG kind, const std::filesystem::path& existing,
                       std::u16string_view display_name, NewNameRules* rules) override;
  void ShowTransferAlert(int alert, std::u16string_view text) override;
  std::u16string DisplayName(IDispatch* prefs, std::u16string_view reference) override;
  int ui_index() const override { return ui_index_; }

  QString Filter(std::string_view extension) const;

  Window& window_;
  int ui_index_;
  OlderVersionHooks hooks_;
  bool has_version3_ = false;
  bool has_version4_ = false;
};

}  // namespace pellam::styles
