// MainWindow: the style manager's one frame window. It hosts the view (the
// language pair's style list and the selected style's summary), a toolbar
// whose pair button drops down the offered pairs, the status bar with the
// framework's pair and style choosers, and the menu. It owns the current
// pair's styles (EnginePrefsMap) and keeps them current:
//   - the registry watch of every engine's styles sets a flag that the idle
//     callback takes, then reloads the styles and selects the same style
//     again (the window's own saves pause the watch);
//   - the folder watch of the user-data folder, for the file extensions of
//     the current pair (made again on every pair switch), and requests of
//     other programs (NoteUserDataChanged) build the summary again.
// The window is the engine-suite owner of its choosers; the current pair
// is kept in the program's "Prefs" section.
//
// While visible, the window holds one reference on the applet object that
// made it, so a user-started instance ends when its window closes, while a
// client holding its own reference keeps the program (the window only
// hides).
//
// The start-up work that starts other programs (the pair lists, the engine)
// runs once the window has painted its first frame, or at once when it is
// not shown; a request of another program that names a pair waits for it.
//
// Threading: the user-interface thread; the two watch threads only post to
// it. Not guaranteed: a change is seen before the next idle round.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QSocketNotifier>
#include <QToolButton>

#include "framework/app/idle_owner.h"
#include "framework/choosers/translation_engine_suite_owner.h"
#include "framework/watchers/folder_watcher.h"
#include "framework/watchers/shared_engine_options_watcher.h"
#include "platform/com/unknown.h"
#include "styles/app/style_manager_pref_file.h"
#include "styles/app/style_model.h"
#include "styles/app/style_name_dialog.h"
#include "styles/app/style_transfer_commands.h"
#include "styles/app/user_data_dialog.h"

namespace pellam::framework {
class EngineChooserStatusBar;
}

namespace pellam::styles {

class StyleManagerView;

class MainWindow final : public QMainWindow,
                         public framework::TranslationEngineSuiteOwner,
                         public framework::IdleOwner::Idler,
                         private StyleNameDialog::Owner,
                         private StyleTransferCommands::Window,
                         private UserDataDialog::Owner {
 public:
  // Command identifiers of the style commands (the menu actions' object names).
  static constexpr int kNewStyle = 32771;
  static constexpr int kEditDictionaries = 32772;
  static constexpr int kEditOptions = 32773;
  static constexpr int kRenameStyle = 32774;
  static constexpr int kDeleteStyle = 32775;
  static constexpr int kStyleProperties = 32776;
  static constexpr int kAbout = 57664;
  // Shows or hides the user-data dialog (Ctrl+D).
  static constexpr int kDictionaryData = 32780;
  // The most styles a pair holds.
  static constexpr std::size_t kMaxStyles = 20;

  // The message the folder watch posts ("HNUserDataChanged").
  static constexpr UINT kUserDataChangedMessage = 0x8000 + 0x2A1;  // WM_APP + n

  // `applet` is not owned; the window references it while visible.
  explicit MainWindow(IUnknown* applet);
  ~MainWindow() override;

  // Stores a request of another program; a pair that is not offered clears
  // the pair and the style. The request is carried out by a queued call.
  void PostAppletCommand(int code, const std::string& pair, const std::string& style);
  // A user-data file changed: the summary is built again, and the visible
  // user-data dialog reads the files again.
  void OnUserDataChanged();

  bool OnIdle() override;

  // Runs a style command when it is enabled now; false otherwise.
  bool RunCommand(int id);
  bool IsCommandEnabled(int id);
  // Whether `name` may name a new style (or the style `renamed_id`, whose
  // own identifier is no clash): it is neither the default style's
  // identifier or display name, nor any style's display name (ASCII letters
  // in either case), nor any stored style's identifier (as the registry
  // compares them). A refusal sets `message` in the UI language.
  bool IsStyleNameUnique(std::string_view name, std::string_view renamed_id,
                         std::u16string& message) override;

  // The user-data dialogs' owner operations, on the current pair's styles.
  // A Japanese-to-English user dictionary, TMA or learning file name is
  // upper-cased; true when that changed it.
  bool NormalizeNameForKind(LONG kind, std::u16string& name) override;
  // The display names of the styles that name the file.
  std::vector<std::string> StylesUsingFile(LONG kind, std::u16string_view reference) override;
  bool IsFileInCurrentStyle(LONG kind, std::u16string_view reference) override;
  // Every style that names `old_reference` names `new_reference` instead
  // (an empty one: the file is taken out) and is saved, the registry watch
  // paused; true when a style was saved.
  bool ReplaceFileInStyles(LONG kind, std::u16string_view new_reference,
                           std::u16string_view old_reference) override;
  // The folder watch is paused while off; see FolderWatcher::SetPaused.
  void EnableUserDataWatch(bool on) override;
  // For the style transfer: one style's reference, as ReplaceFileInStyles.
  bool ReplaceFileReferenceInStyle(IDispatch* prefs, LONG kind, std::u16string_view new_name,
                                   std::u16string_view old_name);

  // The styles of the current pair, after the pair's last load.
  const EnginePrefsMap& styles() const { return styles_; }
  StyleManagerView* view() const { return view_; }
  framework::EngineChooserStatusBar* chooser_bar() const { return status_; }
  QToolButton* pair_button() const { return pair_button_; }
  const std::vector<std::string>& offered_pairs() const { return offered_pairs_; }
  const std::vector<std::string>& direct_pairs() const { return direct_pairs_; }
  const std::filesystem::path& user_data_folder() const { return user_data_folder_; }
  // The extensions the folder watch reacts to now.
  const std::vector<std::u16string>& watched_extensions() const { return watched_extensions_; }
  int reloads() const { return reloads_; }
  int user_data_changes() const { return user_data_changes_; }
  bool started() const { return started_; }
  QAction* command_action(int id) const;
  // Made with the window's start; null before.
  UserDataDialog* user_data_dialog() const { return user_data_; }

  // TranslationEngineSuiteOwner
  std::string GetCurrentLanguagePair() override;
  void OnEngineChanged(const framework::EngineSpecification& engine_info) override;
  bool EditStylePreferences(std::string_view style, const framework::EngineSpecification&,
                            IDispatch* prefs) override;
  std::unique_ptr<RegistryInterface> CreatePrefFile() override;
  void CheckPreferences(IDispatch*) override {}

 protected:
  void ShowAlert(const framework::AlertRequest& alert) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The part of the start that starts other programs (the pair lists, the
  // engine); runs once, from the loop or before the first request.
  void FinishStart();
  // Queues FinishStart: after the first paint when shown, else at once.
  void QueueFinishStart();
  void OnNewStyle();
  void OnRenameStyle();
  void OnDeleteStyle();
  void OnStyleProperties();
  void OnAbout();
  void OnExportStyle();
  void OnImportStyle();
  // At the pair's style limit: alert 302 and true.
  bool RefuseAtStyleLimit();
  void OnEditDictionaries();
  void OnEditOptions();
  void OnDictionaryData();
  // Saves the style `id` after its page's OK, the registry watch paused,
  // and selects it again; a failing save keeps the stored record.
  void SaveEditedStyle(const std::string& id, IDispatch* prefs);
  // Creates the user-data dialog once and keeps it on the current pair's
  // engine and kinds.
  void ShowUserDataDialog();
  void UpdateCommands();
  // The directions whose display names a style of the current pair has:
  // the pair, and for a composite pair the legs that keep its records.
  std::vector<std::string> NameDirections() const;
  void LoadLanguagePairs();
  void ReloadStyles();
  void LoadStyles();
  void WatchUserData();
  void UpdatePairButton();
  void ShowPairMenu();
  void RunAppletCommand();
  void BuildMenus();
  void DispatchThreadMessage(UINT message);
  void RestorePlacement();
  void SavePlacement();

  // StyleTransferCommands::Window
  QWidget* widget() override { return this; }
  std::string TransferPair() override { return shown_pair_; }
  ComPtr<IDispatch> TransferEngine() override;
  std::optional<std::string> SelectedStyleId() override;
  IDispatch* StylePreferences(std::string_view id) override;
  std::optional<std::string> AskImportedStyleName(const std::string& read_name) override;
  void StoreImportedStyle(const std::string& name, IDispatch* prefs) override;

  IUnknown* applet_;
  bool holds_applet_ = false;
  int ui_index_;
  StyleManagerPrefFile settings_;
  EnginePrefsMap styles_;
  StyleManagerView* view_ = nullptr;
  framework::EngineChooserStatusBar* status_ = nullptr;
  QToolButton* pair_button_ = nullptr;
  framework::SharedEngineOptionsWatcher registry_watch_;
  std::unique_ptr<framework::FolderWatcher> folder_watch_;
  std::unique_ptr<QSocketNotifier> messages_;
  std::filesystem::path user_data_folder_;
  std::vector<std::u16string> watched_extensions_;
  std::vector<std::string> offered_pairs_;
  std::vector<std::string> direct_pairs_;
  std::string shown_pair_;
  int pending_code_ = 0;
  std::string pending_pair_;
  std::string pending_style_;
  int reloads_ = 0;
  int user_data_changes_ = 0;
  bool started_ = false;
  bool start_queued_ = false;
  std::vector<std::pair<int, QAction*>> commands_;
  std::unique_ptr<StyleTransferCommands> transfer_;
  UserDataDialog* user_data_ = nullptr;
};

}  // namespace pellam::styles
