/*
 * Shows the styles of one language pair and runs the commands that create, edit, rename, delete
 * and transfer them. The constructor lists the stored names without an engine; FinishStart, run
 * later from the event loop, loads the pairs, the choosers and the real styles. A change of pair
 * comes in through OnEngineChanged and ends in ReloadStyles, which replaces styles_ and the rows
 * that refer to them, rows first. Commands pass IsCommandEnabled, act on the selected style
 * identifier and save through SaveEnginePrefs, partly with the registry watch paused. Changes made
 * elsewhere arrive through OnIdle for the registry and through posted thread messages for
 * user-data files.
 */
#include "styles/app/main_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "common/languages/string_utilities.h"
#include "common/paths/user_data_paths.h"
#include "common/prefs/pref_file.h"
#include "common/prefs/translation_engine_prefs_file.h"
#include "framework/engines/language_pair_filter.h"
#include "framework/engines/translation_engine_locator.h"
#include "framework/styles/style_engine_titles.h"
#include "framework/styles/style_name_converter.h"
#include "framework/styles/style_store.h"
#include "framework/texts/ui_language_names.h"
#include "framework/texts/ui_language_setting.h"
#include "framework/ui/alert_dialog.h"
#include "framework/ui/app_base.h"
#include "framework/ui/cascading_engine_chooser_menu.h"
#include "framework/ui/chooser_pictures.h"
#include "framework/ui/engine_chooser_status_bar.h"
#include "framework/ui/straight_engine_chooser_menu.h"
#include "framework/ui/window_placement.h"
#include "platform/base/hresult_exception.h"
#include "platform/registry/reg_key.h"
#include "platform/sys/message_queue.h"
#include "platform/sys/thread.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"
#include "styles/app/about_dialog.h"
#include "styles/app/dictionaries_page.h"
#include "styles/app/options_page.h"
#include "styles/app/qt_text.h"
#include "styles/app/style_list.h"
#include "styles/app/style_manager_view.h"
#include "styles/app/style_properties_dialog.h"
#include "styles/app/style_template.h"
#include "styles/app/user_data_kinds.h"
#include "styles/transfer/style_file_references.h"

namespace pellam::styles {
namespace {

// Stands for "no position stored". As a signed number it is the smallest int, so no real window
// coordinate collides with it.
constexpr DWORD kDefaultPosition = 0x80000000;
constexpr DWORD kDefaultWidth = 480;
constexpr DWORD kDefaultHeight = 320;
// The pair menu numbers its items from here, and ShowPairMenu finds the chosen pair again by that
// number.
constexpr int kFirstPairCommand = 1078;
constexpr int kMessageAlert = 302;
constexpr int kQuestionAlert = 310;
// Start-up work waits at most this long for the first frame (a window the
// window manager keeps unmapped never gets one).
constexpr int kFirstFrameWaitMs = 3000;
constexpr int kIndicators[] = {0, framework::EngineChooserStatusBar::kPairIndicator,
                               framework::EngineChooserStatusBar::kStyleIndicator};

std::vector<std::string> Narrow(const std::vector<std::u16string>& texts) {
  std::vector<std::string> narrow;
  for (const std::u16string& text : texts) narrow.push_back(ToUtf8(text));
  return narrow;
}

// The flag picture's name of a pair ("LanguagePickerBM_EnglishJapanese").
std::string PairPictureName(std::string_view pair) {
  return "LanguagePickerBM_" + framework::StyleNameConverter::SourceLanguageOf(pair) +
         framework::StyleNameConverter::TargetLanguageOf(pair);
}

QString DefaultStyleName(int ui_index) {
  return Texts(ui_index, "Default", "一般");
}

// The registry watch is off while the window saves a style it keeps: its own
// change causes no reload.
class RegistryWatchPause {
 public:
  // The earlier state is remembered, so pauses can nest: an inner one finds the watch off and
  // leaves it off, and the outer one turns it on again.
  explicit RegistryWatchPause(framework::SharedEngineOptionsWatcher& watch)
      : watch_(watch), was_on_(watch.enabled()) {
    (void)watch_.Enable(false);
  }
  // Runs on an exception as well, so a failed save does not leave the watch off.
  ~RegistryWatchPause() { (void)watch_.Enable(was_on_); }
  RegistryWatchPause(const RegistryWatchPause&) = delete;
  RegistryWatchPause& operator=(const RegistryWatchPause&) = delete;

 private:
  framework::SharedEngineOptionsWatcher& watch_;
  bool was_on_;
};

// The window is disabled while a command writes the store, so that no
// second command starts.
class DisabledWhile {
 public:
  // Keeps no earlier state, unlike RegistryWatchPause. The destructor enables the window in any
  // case, so a nested use would let commands in again while the outer one still works.
  explicit DisabledWhile(QWidget* window) : window_(window) { window_->setEnabled(false); }
  ~DisabledWhile() { window_->setEnabled(true); }
  DisabledWhile(const DisabledWhile&) = delete;
  DisabledWhile& operator=(const DisabledWhile&) = delete;

 private:
  QWidget* window_;
};

bool IsEnglishJapanese(std::string_view pair) {
  return pair == "English to Japanese" || pair == "Japanese to English";
}

// The pairs whose dictionaries are edited with or without a selected style
// (without one the command does nothing).
bool HasDictionaryPageWithoutStyle(std::string_view pair) {
  // A pair is listed once for each direction and compared as a whole text. English-Japanese is
  // left out on purpose of the lookup: IsEnglishJapanese covers it and asks for a selected style.
  static constexpr std::string_view kPairs[] = {
      "ChineseS to Japanese",  "ChineseT to Japanese", "Japanese to ChineseS",
      "Japanese to ChineseT",  "Japanese to Korean",   "Korean to Japanese",
      "English to French",     "French to English",    "English to German",
      "German to English",     "English to Italian",   "Italian to English",
      "English to Portuguese", "Portuguese to English", "English to Spanish",
      "Spanish to English"};
  return std::find(std::begin(kPairs), std::end(kPairs), pair) != std::end(kPairs);
}

// The preferences a command edits for `pair`: a composite style's leg of
// that pair, else the object itself (also when reading a leg fails).
ComPtr<IDispatch> PreferencesForPair(IDispatch* prefs, std::string_view pair) {
  // The leg returned is edited in place. Callers therefore save the style's whole object
  // afterwards and not the leg.
  try {
    if (const auto legs = framework::CompositeLegsOf(prefs)) {
      for (const framework::CompositeLeg& leg : *legs) {
        if (leg.pair == pair) return leg.prefs;
      }
    }
  } catch (const HresultException&) {
    // The composite object itself is edited.
  }
  return ComPtr<IDispatch>(prefs);
}

// While a page runs over the visible user-data dialog, the dialog is
// disabled and the folder watch off; afterwards the dialog reads the files
// again.
class UserDataDialogAside {
 public:
  // Visibility is looked at once. For a hidden or missing dialog the member is null, and both
  // constructor and destructor do nothing.
  UserDataDialogAside(UserDataDialog* dialog, MainWindow& window)
      : dialog_(dialog && dialog->isVisible() ? dialog : nullptr), window_(window) {
    if (!dialog_) return;
    dialog_->setEnabled(false);
    window_.EnableUserDataWatch(false);
  }
  ~UserDataDialogAside() {
    if (!dialog_) return;
    // The watch resumes before the dialog reads the files, so the dialog's fresh look comes after
    // the point from which changes are reported again.
    window_.EnableUserDataWatch(true);
    dialog_->setEnabled(true);
    dialog_->ShowDialog(true);
  }
  UserDataDialogAside(const UserDataDialogAside&) = delete;
  UserDataDialogAside& operator=(const UserDataDialogAside&) = delete;

 private:
  UserDataDialog* dialog_;
  MainWindow& window_;
};

// Shows the alert of the exception being handled.
void ShowCurrentException() {
  // To be called from inside a catch block; elsewhere there is no current exception to show.
  framework::ShowAlertRequest(framework::ExceptionAlertFor(std::current_exception()));
}

}  // namespace

// Starts no engine and finishes quickly: what needs a server process is left to FinishStart, so
// that the window can appear first.
MainWindow::MainWindow(IUnknown* applet)
    : applet_(applet), ui_index_(framework::GetUiLanguageSetting().GetIndex()) {
  setObjectName(QStringLiteral("styleManagerWindow"));
  setWindowTitle(Texts(ui_index_, "Translation Style Manager", "翻訳スタイルマネージャ"));
  // Watch threads post to this thread's queue; its descriptor wakes the loop,
  // and each message is handled from the loop, never inside an apartment wait.
  SetThreadMessageProc([this](const MSG& message) {
    // Just the message number is copied into the queued call, since the MSG belongs to the caller
    // and is gone by the time the loop runs it.
    QMetaObject::invokeMethod(
        this, [this, id = message.message] { DispatchThreadMessage(id); }, Qt::QueuedConnection);
  });
  // A negative descriptor means there is nothing to wait on, and no notifier is made.
  if (const int fd = ThreadMessageFd(); fd >= 0) {
    messages_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(messages_.get(), &QSocketNotifier::activated, this, [] { DispatchThreadMessages(); });
  }
  registry_watch_.SetOwnerThread(GetCurrentThreadId());
  (void)registry_watch_.Enable(true);
  if (auto folder = GetUserDataPath({})) {
    // Trailing slashes are cut but a lone "/" stays: "/a/b//" becomes "/a/b". If the path cannot
    // be found, user_data_folder_ stays empty and WatchUserData starts no watch.
    std::string path = *folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    user_data_folder_ = path;
  }

  transfer_ = std::make_unique<StyleTransferCommands>(
      static_cast<StyleTransferCommands::Window&>(*this), ui_index_);
  BuildMenus();
  // Comes after BuildMenus because the selection listener calls UpdateCommands, which goes through
  // the commands made there.
  view_ = new StyleManagerView(this, &settings_, ui_index_);
  view_->setObjectName(QStringLiteral("view"));
  view_->SetSelectionListener([this] {
    // What is enabled depends on the selection, and the visible user-data dialog marks files by
    // the selected style, so both follow each change.
    UpdateCommands();
    if (user_data_ && user_data_->isVisible()) user_data_->SetCurrentStyle(view_->SelectedStyle());
  });
  // Enter and a double click edit the style's dictionaries.
  connect(view_->style_list(), &QTreeWidget::itemActivated, this,
          [this] { (void)RunCommand(kEditDictionaries); });
  setCentralWidget(view_);
  status_ = new framework::EngineChooserStatusBar(this);
  setStatusBar(status_);
  // The stored pair's style names show at once, read from the store alone;
  // the engine, the pair lists and the choosers come right after, from the
  // loop, since each starts a server process.
  std::string pair;
  if (!GetPrefFile() || !GetPrefFile()->GetString("CurrentLanguagePair", pair)) {
    // Used when there is no preferences file or it holds no pair yet.
    pair = kFallbackLanguagePair;
  }
  styles_.ListStored(framework::StyleEngineTitle(pair));
  // direct_pairs_ is still empty here, so the pair itself is passed as the list of direct pairs.
  view_->ShowPair(pair, styles_, {pair});
  RestorePlacement();
  QueueFinishStart();
  // An application of another type simply gives no idle rounds; registry changes are then not
  // picked up by OnIdle.
  if (auto* app = dynamic_cast<framework::IdleOwner*>(QCoreApplication::instance())) {
    app->AddIdler(this);
  }
}

void MainWindow::QueueFinishStart() {
  // Decided from the loop, once the caller had its chance to show the window.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Several calls may be queued before one runs; the two flags let a single one arrange the
        // start.
        if (started_ || start_queued_) return;
        const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
        QWindow* window = windowHandle();
        // With a hidden or offscreen window no first frame is worth waiting for, and an exposed
        // window has had its expose, so the work starts right away.
        if (!isVisible() || offscreen || !window || window->isExposed()) {
          FinishStart();
          return;
        }
        // The first frame comes with the first expose; the work runs after it.
        start_queued_ = true;
        window->installEventFilter(this);
        // The fallback for a window that gets no expose event. If the expose came first,
        // FinishStart finds started_ set and returns.
        QTimer::singleShot(kFirstFrameWaitMs, this, [this] { FinishStart(); });
      },
      Qt::QueuedConnection);
}

// Waits for the first expose of the window and then takes itself off. The event goes on to the
// base class in every case, so painting is not held up.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
    watched->removeEventFilter(this);
    // Queued: the expose is painted and flushed before the work begins.
    QMetaObject::invokeMethod(
        this, [this] { FinishStart(); }, Qt::QueuedConnection);
  }
  return QMainWindow::eventFilter(watched, event);
}

// Can be reached from the queued start, the expose, the timer and RunAppletCommand; the first call
// does the work.
void MainWindow::FinishStart() {
  if (started_) return;
  // Set before the work, so that a call arriving while an engine is being started does not begin a
  // second start.
  started_ = true;
  if (QWindow* window = windowHandle()) window->removeEventFilter(this);
  // Must come first: GetCurrentLanguagePair answers with an empty text for a pair that is not in
  // offered_pairs_, and the steps below would then show no styles.
  LoadLanguagePairs();
  status_->Create(this, kIndicators);
  ReloadStyles();
  UpdatePairButton();
  WatchUserData();
  // A request that waited for the first frame runs now.
  if (start_queued_ && !pending_pair_.empty()) RunAppletCommand();
}

// The order takes the sources of calls into this window away before the objects those calls use:
// idle rounds, dialog, file watch and thread messages first, then the view, then the engine.
MainWindow::~MainWindow() {
  if (auto* app = dynamic_cast<framework::IdleOwner*>(QCoreApplication::instance())) {
    app->RemoveIdler(this);
  }
  // The dialog keeps its placement in the window's settings.
  delete user_data_;
  user_data_ = nullptr;
  // The watch thread posts to this thread's queue, so it is stopped before the handler for those
  // messages is removed.
  folder_watch_.reset();
  messages_.reset();
  // The handler captured this window and must not outlive it.
  SetThreadMessageProc(nullptr);
  // The list refers to the styles; it goes with the view before them.
  delete view_;
  // Nulled because later calls, such as ReloadStyles, test the pointer before they use the view.
  view_ = nullptr;
  try {
    ResetEngineObjects();
  } catch (...) {
    // Releasing an engine that has gone fails; nothing is left to do.
  }
  // A window destroyed while still shown has had no hide event to give its reference back, so it
  // is given back here.
  if (holds_applet_) applet_->Release();
}

void MainWindow::BuildMenus() {
  auto* file = menuBar()->addMenu(Texts(ui_index_, "&File", "ファイル(&F)"));
  // The enabled states are settled when a menu opens, since the store or the selection may have
  // changed since the last time.
  connect(file, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
  auto* edit = menuBar()->addMenu(Texts(ui_index_, "&Edit", "編集(&E)"));
  // Makes an action, names it by its id, records it in commands_ and hands it back for a shortcut
  // or check mark. An id may be added twice, once in a menu and once in the toolbar; both entries
  // then follow UpdateCommands.
  const auto add_command = [this](QWidget* menu, int id, const char* english, const char* japanese,
                                  void (MainWindow::*handler)()) {
    auto* action = new QAction(Texts(ui_index_, english, japanese), menu);
    menu->addAction(action);
    action->setObjectName(QString::number(id));
    connect(action, &QAction::triggered, this, [this, id, handler] {
      // Asked again at the moment of triggering, because a shortcut or a toolbar button can fire
      // without a menu having refreshed the states.
      if (IsCommandEnabled(id)) (this->*handler)();
    });
    commands_.emplace_back(id, action);
    return action;
  };
  add_command(file, StyleTransferCommands::kImportStyle, "&Import...", "インポート(&I)...",
              &MainWindow::OnImportStyle);
  add_command(file, StyleTransferCommands::kExportStyle, "&Export...", "エクスポート(&E)...",
              &MainWindow::OnExportStyle);
  // Older versions' styles and user data: enabled once their work lands.
  QMenu* older = file->addMenu(
      Texts(ui_index_, "Import from &Older Versions", "旧バージョンからのインポート(&O)"));
  for (const auto& [id, english, japanese] :
       {std::tuple{StyleTransferCommands::kImportVersion3Styles, "Styles of Version &3.0...",
                   "バージョン3.0の翻訳スタイル(&3)..."},
        std::tuple{StyleTransferCommands::kImportVersion4Styles, "Styles of &2005...",
                   "2005の翻訳スタイル(&2)..."},
        std::tuple{StyleTransferCommands::kImportVersion4Folder,
                   "Styles of 2005 from an Export &Folder...",
                   "2005のエクスポートフォルダから(&F)..."},
        std::tuple{StyleTransferCommands::kImportVersion3UserData, "User Data of Version 3.0...",
                   "バージョン3.0のユーザデータ..."},
        std::tuple{StyleTransferCommands::kImportVersion4UserData, "User Data of 2005...",
                   "2005のユーザデータ..."}}) {
    QAction* action = older->addAction(Texts(ui_index_, english, japanese));
    action->setObjectName(QString::number(id));
    connect(action, &QAction::triggered, this, [this, id] {
      // The guard spans the whole older-version import, which runs inside this call.
      const DisabledWhile disabled(this);
      transfer_->RunOlderVersionCommand(id);
    });
    // These entries have no case of their own in IsCommandEnabled; its default branch passes them
    // on to the transfer object.
    commands_.emplace_back(id, action);
  }
  file->addSeparator();
  file->addAction(Texts(ui_index_, "E&xit", "終了(&X)"), this, &QWidget::close);
  add_command(edit, kEditDictionaries, "&Edit...\tEnter", "使用する辞書の設定(&E)...\tEnter",
              &MainWindow::OnEditDictionaries);
  add_command(edit, kEditOptions, "Edit &Option...", "翻訳オプションの設定(&O)...",
              &MainWindow::OnEditOptions);
  add_command(edit, kRenameStyle, "&Rename...", "翻訳スタイル名の変更(&R)...",
              &MainWindow::OnRenameStyle)
      ->setShortcut(Qt::Key_F2);
  edit->addSeparator();
  add_command(edit, kNewStyle, "&New...", "翻訳スタイルの新規作成(&N)...", &MainWindow::OnNewStyle);
  add_command(edit, kDeleteStyle, "&Delete", "翻訳スタイルの削除(&D)", &MainWindow::OnDeleteStyle);
  add_command(edit, kStyleProperties, "&Properties...", "プロパティ(&P)...",
              &MainWindow::OnStyleProperties);
  connect(edit, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
  auto* view = menuBar()->addMenu(Texts(ui_index_, "&View", "表示(&V)"));
  auto* tools = addToolBar(QString());
  tools->setObjectName(QStringLiteral("toolbar"));
  tools->setMovable(false);
  pair_button_ = new QToolButton(tools);
  pair_button_->setObjectName(QStringLiteral("pairButton"));
  pair_button_->setToolTip(Texts(ui_index_, "", "翻訳方向の選択"));
  pair_button_->setPopupMode(QToolButton::InstantPopup);
  // The menu is built anew at each press, so it has the current pairs and the current choice; the
  // button has no fixed menu of its own.
  connect(pair_button_, &QToolButton::pressed, this, [this] { ShowPairMenu(); });
  tools->addWidget(pair_button_);
  tools->addSeparator();
  add_command(tools, kEditDictionaries, "Edit", "使用する辞書の設定", &MainWindow::OnEditDictionaries);
  add_command(tools, kEditOptions, "Options", "翻訳オプションの設定", &MainWindow::OnEditOptions);
  tools->addSeparator();
  // The toolbar comes before the View menu, so this is the entry command_action returns for the
  // id.
  add_command(tools, kDictionaryData, "Dictionaries", "既存辞書一覧", &MainWindow::OnDictionaryData)
      ->setCheckable(true);
  QAction* toolbar = tools->toggleViewAction();
  toolbar->setText(Texts(ui_index_, "&Tool bar", "ツール バー(&T)"));
  view->addAction(toolbar);
  QAction* status = view->addAction(Texts(ui_index_, "&Status bar", "ステータス バー(&S)"));
  status->setCheckable(true);
  status->setChecked(true);
  connect(status, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
  QAction* data = add_command(view, kDictionaryData, "&Dictionary data...", "既存辞書一覧(&U)...",
                              &MainWindow::OnDictionaryData);
  // Qt flips the check mark of a checkable action when it is triggered. OnDictionaryData ends with
  // UpdateCommands, which sets the mark to what is really visible.
  data->setCheckable(true);
  data->setShortcut(Qt::CTRL | Qt::Key_D);
  connect(view, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
  auto* help = menuBar()->addMenu(Texts(ui_index_, "&Help", "ヘルプ(&H)"));
  help->addAction(Texts(ui_index_, "&Help\tF1", "ヘルプ(&H)\tF1"), this, [] {
    if (auto* app = dynamic_cast<framework::AppBase*>(QCoreApplication::instance())) {
      (void)app->ShowHelp();
    }
  });
  add_command(help, kAbout, "&About...", "バージョン情報(&A)...", &MainWindow::OnAbout);
}

// direct_pairs_ comes from the engine locator, offered_pairs_ from the pair filter. An offered
// pair missing from the direct ones is treated as composite by NameDirections.
void MainWindow::LoadLanguagePairs() {
  direct_pairs_ = Narrow(framework::TranslationEngineLocator().GetLanguagePairs());
  offered_pairs_ = Narrow(framework::LanguagePairFilter::Create().GetLanguagePairs());
}

// Narrows the base class's answer: a pair that is not offered comes back empty, which the callers
// treat as having no pair. Before LoadLanguagePairs has run this holds for any pair.
std::string MainWindow::GetCurrentLanguagePair() {
  std::string pair = TranslationEngineSuiteOwner::GetCurrentLanguagePair();
  if (std::find(offered_pairs_.begin(), offered_pairs_.end(), pair) == offered_pairs_.end()) {
    return {};
  }
  return pair;
}

// The order matters: the old engine's objects go first, then the new engine is set, and just then
// are the button, the styles and the watch renewed, since all three ask for the current pair.
void MainWindow::OnEngineChanged(const framework::EngineSpecification& engine_info) {
  ResetEngineObjects();
  SetCurrentEngine(engine_info);
  UpdatePairButton();
  ReloadStyles();
  WatchUserData();
  if (status_) status_->SetOwner(this, true);
}

// Returns false for missing preferences and for Cancel. True means the page was accepted; it says
// nothing about the store, because SaveEditedStyle keeps a failed save to itself.
bool MainWindow::EditStylePreferences(std::string_view style,
                                      const framework::EngineSpecification& engine_info,
                                      IDispatch* prefs) {
  if (!prefs) return false;
  // An engine is obtained separately only for a specification that names a different one; an empty
  // specification means the current engine.
  const ComPtr<IDispatch> engine =
      engine_info.empty() || engine_info.GetFullName() == CurrentEngineSpecification().GetFullName()
          ? GetCurrentEngine()
          : engine_info.GetRemoteTranslationEngine();
  DictionariesPage page(this, ui_index_, engine.Get(), prefs);
  // Cancel leaves before the save, and the page has written nothing into the preferences object by
  // then.
  if (page.exec() != QDialog::Accepted) return false;
  SaveEditedStyle(std::string(style), prefs);
  return true;
}

void MainWindow::SaveEditedStyle(const std::string& id, IDispatch* prefs) {
  // The edited object may be one leg of a composite style, so the whole object is looked up by
  // identifier. If the identifier is unknown, the given object is saved instead.
  IDispatch* style = styles_.FindPreferences(id);
  try {
    const RegistryWatchPause pause(registry_watch_);
    const TranslationEnginePrefsFile store;
    // The style's whole object: a composite style is saved leg by leg.
    (void)framework::SaveEnginePrefs(style ? style : prefs, store.key(),
                                     ToUtf8(CurrentEngineSpecification().GetFullName()), id, true);
  } catch (...) {
    // The store keeps its record; the view shows what the object holds.
  }
  // Runs after a failed save too, so that the view shows the edited values.
  if (view_) view_->SelectStyle(0, id);
}

std::unique_ptr<RegistryInterface> MainWindow::CreatePrefFile() {
  return std::make_unique<PrefFile>(PELLAM_COMPANY_NAME, "TranslationStyleManager", "Prefs");
}

void MainWindow::ShowAlert(const framework::AlertRequest& alert) {
  framework::ShowAlertRequest(alert);
}

void MainWindow::LoadStyles() {
  // Cleared before anything can fail, so an engine that does not start leaves an empty list and
  // not the previous pair's styles. The view's rows must be gone by then.
  styles_.Clear();
  if (GetCurrentLanguagePair().empty()) return;
  try {
    const ComPtr<IDispatch> engine = GetCurrentEngine();
    (void)styles_.Load(engine.Get(), ToUtf8(CurrentEngineSpecification().GetFullName()));
  } catch (...) {
    // A pair whose engine cannot start shows no styles; the alert was shown.
  }
}

// The common way to renew what the window shows, after a change of pair, at the start and after a
// foreign registry change. The selection is carried over by identifier.
void MainWindow::ReloadStyles() {
  if (!view_) return;
  ++reloads_;
  // Taken as a copy before the rows are cleared; afterwards the view could no longer tell it.
  const std::string selected = view_->SelectedStyle();
  view_->style_list()->clear();  // its rows refer to the styles about to go
  LoadStyles();
  // From here the commands work with shown_pair_, the pair whose styles are on screen, even if the
  // current pair changes before the next reload.
  shown_pair_ = GetCurrentLanguagePair();
  view_->ShowPair(shown_pair_, styles_, direct_pairs_);
  // The dialog gets the new engine and file kinds before the selection is restored, because the
  // selection listener passes the style on to it.
  ShowUserDataDialog();
  view_->SelectStyle(0, selected);
  UpdateCommands();
}

void MainWindow::WatchUserData() {
  const std::vector<std::u16string> extensions = UserDataExtensionsOfPair(GetCurrentLanguagePair());
  // A running watch is kept when two pairs use the same file extensions.
  if (folder_watch_ && extensions == watched_extensions_) return;
  // The old watch ends before a new one is made; with no folder or no extensions it ends without a
  // successor.
  folder_watch_.reset();
  watched_extensions_ = extensions;
  if (user_data_folder_.empty() || extensions.empty()) return;
  folder_watch_ = std::make_unique<framework::FolderWatcher>(
      user_data_folder_, GetCurrentThreadId(), kUserDataChangedMessage, extensions);
}

void MainWindow::UpdatePairButton() {
  if (!pair_button_) return;
  const std::string pair = GetCurrentLanguagePair();
  const QPixmap flag = framework::LoadChooserPicture(PairPictureName(pair));
  // A pair without a picture of its own, or no pair at all, shows the flag for an unknown pair.
  pair_button_->setIcon(flag.isNull() ? framework::LoadChooserPicture("LanguagePickerBM_Unknown")
                                      : flag);
  pair_button_->setIconSize(QSize(28, 16));
}

void MainWindow::ShowPairMenu() {
  const std::string current = GetCurrentLanguagePair();
  std::vector<framework::PairCommand> commands;
  std::unique_ptr<QMenu> menu;
  // Three pairs or more are grouped in submenus; one or two fit a plain list.
  if (offered_pairs_.size() >= 3) {
    auto cascading = std::make_unique<framework::CascadingEngineChooserMenu>(this);
    cascading->AddPairItems(offered_pairs_, current, kFirstPairCommand, commands);
    menu = std::move(cascading);
  } else {
    auto straight = std::make_unique<framework::StraightEngineChooserMenu>(this);
    straight->AddPairItems(offered_pairs_, current, kFirstPairCommand, commands);
    menu = std::move(straight);
  }
  // Runs its own event loop until the menu closes and returns null when nothing was chosen.
  QAction* chosen = menu->exec(pair_button_->mapToGlobal(QPoint(0, pair_button_->height())));
  // The menu takes the mouse release, so the button would stay drawn as pressed without this.
  pair_button_->setDown(false);
  if (!chosen) return;
  const int id = chosen->data().toInt();
  for (const framework::PairCommand& command : commands) {
    if (command.id == id) SetCurrentLanguagePair(command.pair);
  }
}

// Returns at once and leaves one pending request. A second call before the loop runs replaces the
// first; the later of the two queued runs then finds the pair cleared.
void MainWindow::PostAppletCommand(int code, const std::string& pair, const std::string& style) {
  pending_code_ = code;
  pending_pair_ = pair;
  pending_style_ = style;
  QMetaObject::invokeMethod(
      this, [this] { RunAppletCommand(); }, Qt::QueuedConnection);
}

// Selects a pair and a style for a request from outside. A request is dropped when its pair is not
// offered or when the window is disabled by a running command.
void MainWindow::RunAppletCommand() {
  if (!pending_pair_.empty()) {
    // The first frame comes first: the start runs the request when it is done.
    if (!started_ && start_queued_) return;
    FinishStart();  // the offered pairs are known from here on
  }
  // The search makes sense only after FinishStart, since offered_pairs_ is empty until then.
  if (!pending_pair_.empty() && std::find(offered_pairs_.begin(), offered_pairs_.end(),
                                          pending_pair_) == offered_pairs_.end()) {
    pending_pair_.clear();
    pending_style_.clear();
  }
  if (isEnabled() && !pending_pair_.empty()) {
    // The pair changes first, as the style can be selected only among the rows of its own pair. An
    // equal pair is left alone, which avoids a needless reload.
    if (pending_pair_ != GetCurrentLanguagePair()) SetCurrentLanguagePair(pending_pair_);
    view_->SelectStyle(pending_code_, pending_style_);
  } else {
    pending_code_ = 0;
  }
  // The empty pair marks the request as done; FinishStart looks at it to decide whether one is
  // still waiting.
  pending_pair_.clear();
}

// A changed file can alter what a style's summary says and what the dialog lists, so both are read
// again; the styles themselves are not reloaded.
void MainWindow::OnUserDataChanged() {
  ++user_data_changes_;
  if (view_) view_->RefreshSummary();
  if (user_data_ && user_data_->isVisible()) user_data_->ShowDialog(true);
}

// Turns any number of registry changes since the last idle round into one reload. It answers true
// when a reload was done, and an exception counts as nothing done.
bool MainWindow::OnIdle() {
  if (!registry_watch_.TakeChanged()) return false;
  try {
    ReloadStyles();
    return true;
  } catch (...) {
    return false;
  }
}

void MainWindow::DispatchThreadMessage(UINT message) {
  if (message == kUserDataChangedMessage) OnUserDataChanged();
  // The idle kick needs nothing more: the idle round follows every event.
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The first show takes one reference on the applet; the flag keeps further shows from taking
  // more.
  if (!holds_applet_ && applet_) {
    applet_->AddRef();
    holds_applet_ = true;
  }
}

// Gives back the reference taken in showEvent, so that a hidden window does not keep the program
// alive.
void MainWindow::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  // A minimised window is still the user's: only a real hide lets go.
  if (event->spontaneous() || !holds_applet_) return;
  // Cleared before the release, because the release may destroy this window, and the destructor
  // would otherwise release a second time.
  holds_applet_ = false;
  applet_->Release();  // may be the last reference: the program may end
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Saved while the window still exists: accepting the close hides it, and hiding may release the
  // last reference.
  SavePlacement();
  event->accept();
}

// The defaults are in place before the reads, so a value missing from the store keeps its default.
void MainWindow::RestorePlacement() {
  DWORD top = kDefaultPosition, left = kDefaultPosition;
  DWORD width = kDefaultWidth, height = kDefaultHeight;
  (void)settings_.ReadDWORD("MainWindowTop", top);
  (void)settings_.ReadDWORD("MainWindowLeft", left);
  (void)settings_.ReadDWORD("MainWindowWidth", width);
  (void)settings_.ReadDWORD("MainWindowHeight", height);
  resize(static_cast<int>(width), static_cast<int>(height));
  // Both coordinates must be stored; with one of them missing the window system places the window.
  // A stored 4294967196 is turned back into -100 by the cast, so places left of or above the main
  // screen survive.
  if (top != kDefaultPosition && left != kDefaultPosition) {
    move(static_cast<int>(left), static_cast<int>(top));
    // The screen the window was last on may be gone or smaller by now.
    framework::FitWindowToScreens(*this);
  }
}

void MainWindow::SavePlacement() {
  // A maximised or minimised window stores the geometry it would return to, not the full screen or
  // an icon.
  const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  (void)settings_.SetDWORD("MainWindowTop", static_cast<DWORD>(normal.top()));
  (void)settings_.SetDWORD("MainWindowLeft", static_cast<DWORD>(normal.left()));
  (void)settings_.SetDWORD("MainWindowWidth", static_cast<DWORD>(normal.width()));
  (void)settings_.SetDWORD("MainWindowHeight", static_cast<DWORD>(normal.height()));
}

// Gives the first action of the id, which for a command in both menu and toolbar is the one added
// earlier; null for an unknown id.
QAction* MainWindow::command_action(int id) const {
  for (const auto& [command, action] : commands_) {
    if (command == id) return action;
  }
  return nullptr;
}

// The one place that decides what may run; menus, toolbar, shortcuts and RunCommand all ask it.
// The default style has an empty identifier, which is a selection, while kNoSelection means that
// no row is selected.
bool MainWindow::IsCommandEnabled(int id) {
  const std::string selected = view_ ? view_->SelectedStyle() : std::string(kNoStyleChange);
  const bool any = selected != StyleManagerView::kNoSelection;
  switch (id) {
    case kNewStyle:
    case kAbout:
      return true;
    case kRenameStyle:
    case kDeleteStyle:
      // The default style can be neither renamed nor deleted, so an empty identifier is not enough
      // here.
      return any && !selected.empty();
    case kStyleProperties:
    case StyleTransferCommands::kExportStyle:
      return any;
    case StyleTransferCommands::kImportStyle:
      return true;
    case kEditDictionaries:
      // English to Japanese needs a selected style, while Korean to Japanese is enabled without
      // one; OnEditDictionaries then returns when it finds no preferences.
      return (any && IsEnglishJapanese(shown_pair_)) || HasDictionaryPageWithoutStyle(shown_pair_);
    case kEditOptions:
      return (any && IsEnglishJapanese(shown_pair_)) || shown_pair_ == "ChineseS to Japanese" ||
             shown_pair_ == "ChineseT to Japanese";
    case kDictionaryData:
      // The dialog is made by the first ReloadStyles, so the command is off until then.
      return user_data_ != nullptr;
    default:
      // Any other id is taken for an older-version import, and the transfer object decides about
      // it.
      return transfer_ && transfer_->IsOlderVersionCommandEnabled(id);
  }
}

// True says that the action was triggered, not that the command succeeded or that its dialog was
// accepted.
bool MainWindow::RunCommand(int id) {
  QAction* action = command_action(id);
  if (!action || !IsCommandEnabled(id)) return false;
  action->trigger();
  return true;
}

void MainWindow::UpdateCommands() {
  for (const auto& [id, action] : commands_) {
    action->setEnabled(IsCommandEnabled(id));
    // The check mark follows the dialog's visibility and not the clicks, which also covers a
    // dialog closed by its own means.
    if (id == kDictionaryData) action->setChecked(user_data_ && user_data_->isVisible());
  }
}

// The directions under which a style's display name is kept. A direct pair gives itself; a pair
// from Japanese to French with the legs Japanese to English and English to French gives the pair
// and Japanese to English.
std::vector<std::string> MainWindow::NameDirections() const {
  const std::string pair = shown_pair_;
  std::vector<std::string> directions{pair};
  if (std::find(direct_pairs_.begin(), direct_pairs_.end(), pair) == direct_pairs_.end()) {
    // A composite pair's styles are the records of its English-Japanese leg.
    for (const std::string& leg : {framework::StyleNameConverter::FirstLegOf(pair),
                                   framework::StyleNameConverter::SecondLegOf(pair)}) {
      if (leg == "English to Japanese" || leg == "Japanese to English") directions.push_back(leg);
    }
  }
  return directions;
}

// Compares the wanted name with the loaded styles first and with the stored records after. The
// renamed style's own identifier is passed over in both, but its present display name is not, so a
// rename to the same name is refused.
bool MainWindow::IsStyleNameUnique(std::string_view name, std::string_view renamed_id,
                                   std::u16string& message) {
  const framework::StyleNameConverter names;
  // An empty name and the default style's display name count as taken, since the default style
  // owns both.
  bool taken =
      name.empty() || EqualsIgnoreAsciiCase(name, DefaultStyleName(ui_index_).toStdString());
  for (std::size_t i = 0; !taken && i < styles_.count(); ++i) {
    const std::string id = styles_.IdAt(i);
    // Display names and identifiers can differ after a rename, so a name must be free in both
    // senses.
    taken = EqualsIgnoreAsciiCase(name, names.GetStyleName(shown_pair_, id)) ||
            (framework::CompareStyleIds(id, renamed_id) != 0 &&
             framework::CompareStyleIds(id, name) == 0);
  }
  if (!taken) {
    // A style another program stored since the last load has a record too.
    try {
      const TranslationEnginePrefsFile store;
      for (const std::string& id : framework::GetEngineStyleNames(
               store.key(), ToUtf8(CurrentEngineSpecification().GetFullName()))) {
        taken = taken || (framework::CompareStyleIds(id, renamed_id) != 0 &&
                          framework::CompareStyleIds(id, name) == 0);
      }
    } catch (...) {
      // Without an engine the loaded styles are all there is to compare.
    }
  }
  // The message is written only on refusal; otherwise the caller's text stays as it was.
  if (taken) {
    message = ToU16(Texts(ui_index_, "This style is already exists.",
                          "指定された名前の翻訳スタイルは既に存在します。"));
  }
  return !taken;
}

// Shows the alert itself and answers true when the caller must stop. The Japanese text spells the
// limit out as 20, so it has to change together with kMaxStyles.
bool MainWindow::RefuseAtStyleLimit() {
  if (styles_.count() < kMaxStyles) return false;
  framework::ShowAlertDialog(kMessageAlert, this,
                             ToU16(Texts(ui_index_, "Max Over",
                                         "これ以上の翻訳スタイルを作成することはできません。\n"
                                         "翻訳スタイルの数の上限は翻訳方向ごとに20までです。")),
                             {});
  return true;
}

void MainWindow::OnNewStyle() {
  if (RefuseAtStyleLimit()) return;
  const std::string pair = shown_pair_;
  // A pair without a template folder gets an empty path and an empty pattern, and the dialog then
  // works from existing styles.
  const std::optional<std::filesystem::path> folder = GetTemplateFolder(pair);
  std::string source = view_->SelectedStyle();
  if (source == StyleManagerView::kNoSelection) source.clear();  // the default style
  StyleNameDialog dialog(this, this, ui_index_, pair, source,
                         folder.value_or(std::filesystem::path()),
                         folder ? TemplatePattern(pair) : std::u16string());
  if (dialog.exec() != QDialog::Accepted) return;
  // Set after the dialog has closed: as a child of this window the dialog would be disabled with
  // it.
  const DisabledWhile disabled(this);
  try {
    constexpr std::string_view kFileUrl = "file://";
    const std::string& source = dialog.source();
    ComPtr<IDispatch> prefs = source.starts_with(kFileUrl)
                                  ? LoadStyleFromTemplate(source.substr(kFileUrl.size()),
                                                          styles_.FindPreferences(""), true)
                                  : ClonePreferences(styles_.FindPreferences(source));
    if (!prefs) return;  // nothing to start from: nothing is stored
    // The entered name serves as the identifier and, in the loop below, as the display name.
    SaveNewStyle(dialog.name(), CurrentEngineSpecification(), prefs.Get());
    const framework::StyleNameConverter names;
    for (const std::string& direction : NameDirections()) {
      (void)names.SetStyleName(direction, dialog.name(), dialog.name());
    }
  } catch (...) {
    ShowCurrentException();
  }
}

void MainWindow::OnExportStyle() {
  const DisabledWhile disabled(this);
  transfer_->Export();
}

void MainWindow::OnImportStyle() {
  // Tested before the import begins, so the user does not choose a file in vain.
  if (RefuseAtStyleLimit()) return;
  const DisabledWhile disabled(this);
  transfer_->Import();
}

ComPtr<IDispatch> MainWindow::TransferEngine() {
  return GetCurrentEngine();
}

// No value means that nothing is selected; an empty text is the default style, so callers must not
// treat the two alike.
std::optional<std::string> MainWindow::SelectedStyleId() {
  const std::string selected = view_ ? view_->SelectedStyle() : std::string();
  if (!view_ || selected == StyleManagerView::kNoSelection) return std::nullopt;
  return selected;
}

IDispatch* MainWindow::StylePreferences(std::string_view id) {
  return styles_.FindPreferences(id);
}

// Gives no value on Cancel. A file without a style name offers the default style's name as the
// starting text, which the user has to change because that name counts as taken.
std::optional<std::string> MainWindow::AskImportedStyleName(const std::string& read_name) {
  const std::string old_name =
      read_name.empty() ? DefaultStyleName(ui_index_).toStdString() : read_name;
  // No style is renamed: every identifier counts as taken.
  StyleNameDialog dialog(this, this, ui_index_, std::string_view(), old_name, 0);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.name();
}

void MainWindow::StoreImportedStyle(const std::string& name, IDispatch* prefs) {
  try {
    // Stored with the dates it came with.
    const TranslationEnginePrefsFile store;
    // A failed save throws here, before any display name is written, so no name is left without a
    // style. The final false keeps the stored dates.
    ThrowIfFailed(framework::SaveEnginePrefs(
        prefs, store.key(), ToUtf8(CurrentEngineSpecification().GetFullName()), name, false));
    // The style shows under its name also where no style was named before.
    const framework::StyleNameConverter names;
    for (const std::string& direction : NameDirections()) {
      // An empty key means the direction has no place in the registry to create; the name is still
      // offered to the converter.
      const std::string key = framework::StyleNameConverter::EngineKeyForDirection(direction);
      if (!key.empty()) (void)RegKey::Create(HKEY_CURRENT_USER, ToUtf16(key) + u"\\Name");
      (void)names.SetStyleName(direction, name, name);
    }
  } catch (...) {
    ShowCurrentException();
  }
}

// Changes the display name alone. The identifier and the stored record stay, so whatever refers to
// the style by identifier still finds it. IsCommandEnabled has made sure that a style other than
// the default one is selected.
void MainWindow::OnRenameStyle() {
  const std::string id = view_->SelectedStyle();
  std::string old_name = framework::StyleNameConverter().GetStyleName(shown_pair_, id);
  // A style without a stored display name starts the dialog with the default name.
  if (old_name.empty()) old_name = DefaultStyleName(ui_index_).toStdString();
  StyleNameDialog dialog(this, this, ui_index_, id, old_name, 0);
  if (dialog.exec() != QDialog::Accepted) return;
  const DisabledWhile disabled(this);
  const framework::StyleNameConverter names;
  for (const std::string& direction : NameDirections()) {
    (void)names.SetStyleName(direction, id, dialog.name());
  }
}

void MainWindow::OnDeleteStyle() {
  const std::string id = view_->SelectedStyle();
  const QString question =
      ui_index_ == 0
          ? QStringLiteral("Delete option [ ^1 ] style?")
          : QString::fromStdString(PairInitials(shown_pair_)) +
                QString::fromUtf8(" 翻訳スタイル [ ^1 ] を削除します。\nよろしいですか？");
  // The identifier replaces ^1 in the question. Any answer but 1 leaves the style alone.
  if (framework::ShowAlertDialog(kQuestionAlert, this, ToU16(question), ToUtf16(id)) != 1) return;
  const DisabledWhile disabled(this);
  try {
    // The record goes first; if that fails, the exception skips the loop and the display names
    // stay with the style.
    DeleteStyle(id, CurrentEngineSpecification());
    const framework::StyleNameConverter names;
    for (const std::string& direction : NameDirections()) {
      (void)names.DeleteStyleName(direction, id);
    }
  } catch (...) {
    ShowCurrentException();
  }
}

void MainWindow::OnStyleProperties() {
  const std::string id = view_->SelectedStyle();
  IDispatch* prefs = styles_.FindPreferences(id);
  // Nothing to show when no style is selected or its object is not loaded.
  if (!prefs) return;
  // The default style's identifier is empty, so its translated name stands in the title.
  const QString title = id.empty() ? DefaultStyleName(ui_index_) : QString::fromStdString(id);
  StylePropertiesDialog dialog(this, ui_index_, title, prefs);
  if (dialog.exec() != QDialog::Accepted) return;
  const DisabledWhile disabled(this);
  try {
    // Saved under its own identifier, its dates unchanged.
    const TranslationEnginePrefsFile store;
    ThrowIfFailed(framework::SaveEnginePrefs(
        prefs, store.key(), ToUtf8(CurrentEngineSpecification().GetFullName()), id, false));
  } catch (...) {
    ShowCurrentException();
  }
}

void MainWindow::OnAbout() {
  AboutDialog(this, ui_index_, windowTitle()).exec();
}

void MainWindow::OnEditDictionaries() {
  const std::string id = view_->SelectedStyle();
  IDispatch* prefs = styles_.FindPreferences(id);
  // Tested again because this command can be enabled for some pairs with no style selected.
  if (!prefs || !(IsEnglishJapanese(shown_pair_) || HasDictionaryPageWithoutStyle(shown_pair_))) {
    return;
  }
  // Lives to the end of the function, so the user-data dialog reads its files again after the page
  // has closed and an alert, if any, has been shown.
  const UserDataDialogAside aside(user_data_, *this);
  try {
    (void)EditStylePreferences(id, CurrentEngineSpecification(),
                               PreferencesForPair(prefs, shown_pair_).Get());
  } catch (...) {
    ShowCurrentException();
  }
}

// The page works on the leg that belongs to the shown pair, but the save is given the style's
// identifier and whole object.
void MainWindow::OnEditOptions() {
  const std::string id = view_->SelectedStyle();
  IDispatch* prefs = styles_.FindPreferences(id);
  if (!prefs || !OptionsPage::HasPage(shown_pair_)) return;
  const UserDataDialogAside aside(user_data_, *this);
  try {
    // A value the style lacks shows as the engine's default.
    ComPtr<ITranslationEngine3> engine;
    ComPtr<IDispatch> defaults;
    // An engine without this interface, or one that gives no defaults, leaves the pointer null,
    // and the page is opened without defaults.
    if (SUCCEEDED(GetCurrentEngine().As(&engine))) {
      (void)engine->GetDefaultPreferences(defaults.GetAddressOf());
    }
    const ComPtr<IDispatch> edited = PreferencesForPair(prefs, shown_pair_);
    // The defaults may be composite as well, so the leg of the same pair is picked from them to
    // match the edited one.
    OptionsPage page(this, ui_index_, shown_pair_, edited.Get(),
                     defaults ? PreferencesForPair(defaults.Get(), shown_pair_).Get() : nullptr);
    if (page.exec() == QDialog::Accepted) SaveEditedStyle(id, prefs);
  } catch (...) {
    ShowCurrentException();
  }
}

void MainWindow::OnDictionaryData() {
  if (!user_data_) return;
  if (user_data_->isVisible()) {
    user_data_->HideDialog();
  } else {
    user_data_->ShowDialog(false);
    // Asked again, since showing can leave the dialog hidden; just a visible dialog is told the
    // style.
    if (user_data_->isVisible()) user_data_->SetCurrentStyle(view_->SelectedStyle());
  }
  UpdateCommands();
}

void MainWindow::ShowUserDataDialog() {
  // Made on first use and kept over changes of pair; the destructor deletes it.
  if (!user_data_) {
    user_data_ = new UserDataDialog(this, this, Texts(ui_index_, "Show Dictionaries Dialog", "既存辞書一覧"),
                                    &settings_, ui_index_);
  }
  const std::string pair = GetCurrentLanguagePair();
  try {
    // Without a pair no engine is started: the dialog gets a null engine and the kinds of an empty
    // pair.
    user_data_->SetEngine(pair.empty() ? nullptr : GetCurrentEngine().Get(), UserDataKindsOfPair(pair));
  } catch (...) {
    // A pair whose engine cannot start lists no files; its alert was shown.
    user_data_->SetEngine(nullptr, 0);
  }
  if (user_data_->isVisible()) {
    // A visible dialog is filled again for the new pair, and the keyboard focus goes back to the
    // styles, because this runs as part of a reload and not at the user's wish.
    user_data_->ShowDialog(false);
    view_->setFocus();
  }
}

// Applies to Japanese to English and to user dictionaries, TMA files and learning files. It
// answers whether the name changed: "sample" becomes "SAMPLE" and gives true, while "SAMPLE" gives
// false.
bool MainWindow::NormalizeNameForKind(LONG kind, std::u16string& name) {
  if (GetCurrentLanguagePair() != "Japanese to English" ||
      (kind != kUserDictionaries && kind != kTmaFiles && kind != kLearningFiles)) {
    return false;
  }
  const std::u16string before = name;
  MakeUpperFrom(name, 0);
  return name != before;
}

// Answers with display names, ready to be shown to the user, in the order of the loaded styles; an
// empty list means no loaded style uses the file.
std::vector<std::string> MainWindow::StylesUsingFile(LONG kind, std::u16string_view reference) {
  const StyleFileReferences references(shown_pair_);
  const framework::StyleNameConverter names;
  std::vector<std::string> using_it;
  for (std::size_t i = 0; i < styles_.count(); ++i) {
    const PreferencesData* style = styles_.DataAt(i);
    if (references.Uses(style->preferences(), kind, reference)) {
      using_it.push_back(names.GetStyleName(shown_pair_, style->id()));
    }
  }
  return using_it;
}

bool MainWindow::IsFileInCurrentStyle(LONG kind, std::u16string_view reference) {
  IDispatch* selected = view_ ? styles_.FindPreferences(view_->SelectedStyle()) : nullptr;
  // No view or no preferences for the selection means false, not an error.
  return selected && StyleFileReferences(shown_pair_).Uses(selected, kind, reference);
}

// An empty new reference means that the file is removed from the styles instead of replaced. True
// means at least one changed style was saved; a style whose save failed keeps the change in
// memory.
bool MainWindow::ReplaceFileInStyles(LONG kind, std::u16string_view new_reference,
                                     std::u16string_view old_reference) {
  const StyleFileReferences references(shown_pair_);
  bool saved = false;
  for (std::size_t i = 0; i < styles_.count(); ++i) {
    const PreferencesData* style = styles_.DataAt(i);
    IDispatch* prefs = style->preferences();
    const bool changed = new_reference.empty()
                             ? references.Remove(prefs, kind, old_reference)
                             : references.Replace(prefs, kind, new_reference, old_reference);
    // Styles that do not use the file are not written, so their stored records stay as they are.
    if (!changed) continue;
    try {
      // Paused for each save by itself; without it this window's own write would lead to a reload
      // at the next idle round.
      const RegistryWatchPause pause(registry_watch_);
      const TranslationEnginePrefsFile store;
      // The save stands left of the || on purpose: with saved first, the first success would keep
      // all later styles from being stored.
      saved = SUCCEEDED(framework::SaveEnginePrefs(
                  prefs, store.key(), ToUtf8(CurrentEngineSpecification().GetFullName()),
                  style->id(), true)) ||
              saved;
    } catch (...) {
      // The style keeps its stored record; the next reload shows it.
    }
  }
  if (saved && view_) view_->RefreshSummary();
  return saved;
}

// Pauses the watch without ending it, and does nothing when the pair has none.
void MainWindow::EnableUserDataWatch(bool on) {
  if (folder_watch_) folder_watch_->SetPaused(!on);
}

// Changes the given preferences object alone and stores nothing; saving is left to the caller.
bool MainWindow::ReplaceFileReferenceInStyle(IDispatch* prefs, LONG kind,
                                             std::u16string_view new_name,
                                             std::u16string_view old_name) {
  return StyleFileReferences(shown_pair_).Replace(prefs, kind, new_name, old_name);
}

}  // namespace pellam::styles
