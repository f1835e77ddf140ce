#include "styles/app/main_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>

#include "common/paths/user_data_paths.h"
#include "common/prefs/pref_file.h"
#include "framework/engines/language_pair_filter.h"
#include "framework/engines/translation_engine_locator.h"
#include "framework/styles/style_engine_titles.h"
#include "framework/texts/ui_language_names.h"
#include "framework/texts/ui_language_setting.h"
#include "framework/ui/alert_dialog.h"
#include "framework/ui/app_base.h"
#include "framework/ui/cascading_engine_chooser_menu.h"
#include "framework/ui/chooser_pictures.h"
#include "framework/ui/engine_chooser_status_bar.h"
#include "framework/ui/straight_engine_chooser_menu.h"
#include "framework/ui/window_placement.h"
#include "platform/sys/message_queue.h"
#include "platform/sys/thread.h"
#include "platform/text/utf.h"
#include "styles/app/style_list.h"
#include "styles/app/style_manager_view.h"
#include "styles/app/user_data_kinds.h"

namespace pellam::styles {
namespace {

constexpr DWORD kDefaultPosition = 0x80000000;
constexpr DWORD kDefaultWidth = 480;
constexpr DWORD kDefaultHeight = 320;
constexpr int kFirstPairCommand = 1078;
constexpr int kIndicators[] = {0, framework::EngineChooserStatusBar::kPairIndicator,
                               framework::EngineChooserStatusBar::kStyleIndicator};

QString Q(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString Texts(int ui_index, const char* english, const char* japanese) {
  return QString::fromUtf8(ui_index == 0 ? english : japanese);
}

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

}  // namespace

MainWindow::MainWindow(IUnknown* applet)
    : applet_(applet), ui_index_(framework::GetUiLanguageSetting().GetIndex()) {
  setObjectName(QStringLiteral("styleManagerWindow"));
  setWindowTitle(Texts(ui_index_, "Translation Style Manager", "翻訳スタイルマネージャ"));
  // Watch threads post to this thread's queue; its descriptor wakes the loop,
  // and each message is handled from the loop, never inside an apartment wait.
  SetThreadMessageProc([this](const MSG& message) {
    QMetaObject::invokeMethod(
        this, [this, id = message.message] { DispatchThreadMessage(id); }, Qt::QueuedConnection);
  });
  if (const int fd = ThreadMessageFd(); fd >= 0) {
    messages_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(messages_.get(), &QSocketNotifier::activated, this, [] { DispatchThreadMessages(); });
  }
  registry_watch_.SetOwnerThread(GetCurrentThreadId());
  (void)registry_watch_.Enable(true);
  if (auto folder = GetUserDataPath({})) {
    std::string path = *folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    user_data_folder_ = path;
  }

  BuildMenus();
  view_ = new StyleManagerView(this, &settings_, ui_index_);
  view_->setObjectName(QStringLiteral("view"));
  setCentralWidget(view_);
  status_ = new framework::EngineChooserStatusBar(this);
  setStatusBar(status_);
  // The stored pair's style names show at once, read from the store alone;
  // the engine, the pair lists and the choosers come right after, from the
  // loop, since each starts a server process.
  std::string pair;
  if (!GetPrefFile() || !GetPrefFile()->GetString("CurrentLanguagePair", pair)) {
    pair = kFallbackLanguagePair;
  }
  styles_.ListStored(framework::StyleEngineTitle(pair));
  view_->ShowPair(pair, styles_, {pair});
  RestorePlacement();
  QMetaObject::invokeMethod(
      this, [this] { FinishStart(); }, Qt::QueuedConnection);
  if (auto* app = dynamic_cast<framework::IdleOwner*>(QCoreApplication::instance())) {
    app->AddIdler(this);
  }
}

void MainWindow::FinishStart() {
  if (started_) return;
  started_ = true;
  LoadLanguagePairs();
  status_->Create(this, kIndicators);
  ReloadStyles();
  UpdatePairButton();
  WatchUserData();
}

MainWindow::~MainWindow() {
  if (auto* app = dynamic_cast<framework::IdleOwner*>(QCoreApplication::instance())) {
    app->RemoveIdler(this);
  }
  folder_watch_.reset();
  messages_.reset();
  SetThreadMessageProc(nullptr);
  // The list refers to the styles; it goes with the view before them.
  delete view_;
  view_ = nullptr;
  try {
    ResetEngineObjects();
  } catch (...) {
    // Releasing an engine that has gone fails; nothing is left to do.
  }
  if (holds_applet_) applet_->Release();
}

void MainWindow::BuildMenus() {
  auto* file = menuBar()->addMenu(Texts(ui_index_, "&File", "ファイル(&F)"));
  file->addAction(Texts(ui_index_, "E&xit", "終了(&X)"), this, &QWidget::close);
  // The style commands come with later work; they stay disabled until then.
  auto* edit = menuBar()->addMenu(Texts(ui_index_, "&Edit", "編集(&E)"));
  for (const auto& [english, japanese] :
       {std::pair{"&Edit...\tEnter", "使用する辞書の設定(&E)...\tEnter"},
        std::pair{"Edit &Option...", "翻訳オプションの設定(&O)..."},
        std::pair{"&Rename...\tF2", "翻訳スタイル名の変更(&R)...\tF2"}}) {
    edit->addAction(Texts(ui_index_, english, japanese))->setEnabled(false);
  }
  auto* view = menuBar()->addMenu(Texts(ui_index_, "&View", "表示(&V)"));
  auto* tools = addToolBar(QString());
  tools->setObjectName(QStringLiteral("toolbar"));
  tools->setMovable(false);
  pair_button_ = new QToolButton(tools);
  pair_button_->setObjectName(QStringLiteral("pairButton"));
  pair_button_->setToolTip(Texts(ui_index_, "", "翻訳方向の選択"));
  pair_button_->setPopupMode(QToolButton::InstantPopup);
  connect(pair_button_, &QToolButton::pressed, this, [this] { ShowPairMenu(); });
  tools->addWidget(pair_button_);
  tools->addSeparator();
  for (const auto& [english, japanese] :
       {std::pair{"Edit", "使用する辞書の設定"}, std::pair{"Edit", "翻訳オプションの設定"}}) {
    tools->addAction(Texts(ui_index_, english, japanese))->setEnabled(false);
  }
  tools->addSeparator();
  tools->addAction(Texts(ui_index_, "Dictionaries", "既存辞書一覧"))->setEnabled(false);
  QAction* toolbar = tools->toggleViewAction();
  toolbar->setText(Texts(ui_index_, "&Tool bar", "ツール バー(&T)"));
  view->addAction(toolbar);
  QAction* status = view->addAction(Texts(ui_index_, "&Status bar", "ステータス バー(&S)"));
  status->setCheckable(true);
  status->setChecked(true);
  connect(status, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
  view->addAction(Texts(ui_index_, "&Dictionary data...\tCtrl+D", "既存辞書一覧(&U)...\tCtrl+D"))
      ->setEnabled(false);
  auto* help = menuBar()->addMenu(Texts(ui_index_, "&Help", "ヘルプ(&H)"));
  help->addAction(Texts(ui_index_, "&Help\tF1", "ヘルプ(&H)\tF1"), this, [] {
    if (auto* app = dynamic_cast<framework::AppBase*>(QCoreApplication::instance())) {
      (void)app->ShowHelp();
    }
  });
  help->addAction(Texts(ui_index_, "&About...", "バージョン情報(&A)..."), this,
                  [this] { QMessageBox::about(this, windowTitle(), windowTitle()); });
}

void MainWindow::LoadLanguagePairs() {
  direct_pairs_ = Narrow(framework::TranslationEngineLocator().GetLanguagePairs());
  offered_pairs_ = Narrow(framework::LanguagePairFilter::Create().GetLanguagePairs());
}

std::string MainWindow::GetCurrentLanguagePair() {
  std::string pair = TranslationEngineSuiteOwner::GetCurrentLanguagePair();
  if (std::find(offered_pairs_.begin(), offered_pairs_.end(), pair) == offered_pairs_.end()) {
    return {};
  }
  return pair;
}

void MainWindow::OnEngineChanged(const framework::EngineSpecification& engine_info) {
  ResetEngineObjects();
  SetCurrentEngine(engine_info);
  UpdatePairButton();
  ReloadStyles();
  WatchUserData();
  if (status_) status_->SetOwner(this, true);
}

bool MainWindow::EditStylePreferences(std::string_view, const framework::EngineSpecification&,
                                      IDispatch*) {
  return false;  // the style editors come with later work
}

std::unique_ptr<RegistryInterface> MainWindow::CreatePrefFile() {
  return std::make_unique<PrefFile>(PELLAM_COMPANY_NAME, "TranslationStyleManager", "Prefs");
}

void MainWindow::ShowAlert(const framework::AlertRequest& alert) {
  framework::ShowAlertRequest(alert);
}

void MainWindow::LoadStyles() {
  styles_.Clear();
  if (GetCurrentLanguagePair().empty()) return;
  try {
    const ComPtr<IDispatch> engine = GetCurrentEngine();
    (void)styles_.Load(engine.Get(), ToUtf8(CurrentEngineSpecification().GetFullName()));
  } catch (...) {
    // A pair whose engine cannot start shows no styles; the alert was shown.
  }
}

void MainWindow::ReloadStyles() {
  if (!view_) return;
  ++reloads_;
  const std::string selected = view_->SelectedStyle();
  view_->style_list()->clear();  // its rows refer to the styles about to go
  LoadStyles();
  shown_pair_ = GetCurrentLanguagePair();
  view_->ShowPair(shown_pair_, styles_, direct_pairs_);
  view_->SelectStyle(0, selected);
}

void MainWindow::WatchUserData() {
  const std::vector<std::u16string> extensions = UserDataExtensionsOfPair(GetCurrentLanguagePair());
  if (folder_watch_ && extensions == watched_extensions_) return;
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
  pair_button_->setIcon(flag.isNull() ? framework::LoadChooserPicture("LanguagePickerBM_Unknown")
                                      : flag);
  pair_button_->setIconSize(QSize(28, 16));
}

void MainWindow::ShowPairMenu() {
  const std::string current = GetCurrentLanguagePair();
  std::vector<framework::PairCommand> commands;
  std::unique_ptr<QMenu> menu;
  if (offered_pairs_.size() >= 3) {
    auto cascading = std::make_unique<framework::CascadingEngineChooserMenu>(this);
    cascading->AddPairItems(offered_pairs_, current, kFirstPairCommand, commands);
    menu = std::move(cascading);
  } else {
    auto straight = std::make_unique<framework::StraightEngineChooserMenu>(this);
    straight->AddPairItems(offered_pairs_, current, kFirstPairCommand, commands);
    menu = std::move(straight);
  }
  QAction* chosen = menu->exec(pair_button_->mapToGlobal(QPoint(0, pair_button_->height())));
  pair_button_->setDown(false);
  if (!chosen) return;
  const int id = chosen->data().toInt();
  for (const framework::PairCommand& command : commands) {
    if (command.id == id) SetCurrentLanguagePair(command.pair);
  }
}

void MainWindow::PostAppletCommand(int code, const std::string& pair, const std::string& style) {
  pending_code_ = code;
  pending_pair_ = pair;
  pending_style_ = style;
  QMetaObject::invokeMethod(
      this, [this] { RunAppletCommand(); }, Qt::QueuedConnection);
}

void MainWindow::RunAppletCommand() {
  FinishStart();  // the offered pairs are known from here on
  if (!pending_pair_.empty() && std::find(offered_pairs_.begin(), offered_pairs_.end(),
                                          pending_pair_) == offered_pairs_.end()) {
    pending_pair_.clear();
    pending_style_.clear();
  }
  if (isEnabled() && !pending_pair_.empty()) {
    if (pending_pair_ != GetCurrentLanguagePair()) SetCurrentLanguagePair(pending_pair_);
    view_->SelectStyle(pending_code_, pending_style_);
  } else {
    pending_code_ = 0;
  }
  pending_pair_.clear();
}

void MainWindow::OnUserDataChanged() {
  if (view_) view_->RefreshSummary();
}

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
  if (!holds_applet_ && applet_) {
    applet_->AddRef();
    holds_applet_ = true;
  }
}

void MainWindow::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  // A minimised window is still the user's: only a real hide lets go.
  if (event->spontaneous() || !holds_applet_) return;
  holds_applet_ = false;
  applet_->Release();  // may be the last reference: the program may end
}

void MainWindow::closeEvent(QCloseEvent* event) {
  SavePlacement();
  event->accept();
}

void MainWindow::RestorePlacement() {
  DWORD top = kDefaultPosition, left = kDefaultPosition;
  DWORD width = kDefaultWidth, height = kDefaultHeight;
  (void)settings_.ReadDWORD("MainWindowTop", top);
  (void)settings_.ReadDWORD("MainWindowLeft", left);
  (void)settings_.ReadDWORD("MainWindowWidth", width);
  (void)settings_.ReadDWORD("MainWindowHeight", height);
  resize(static_cast<int>(width), static_cast<int>(height));
  if (top != kDefaultPosition && left != kDefaultPosition) {
    move(static_cast<int>(left), static_cast<int>(top));
    framework::FitWindowToScreens(*this);
  }
}

void MainWindow::SavePlacement() {
  const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  (void)settings_.SetDWORD("MainWindowTop", static_cast<DWORD>(normal.top()));
  (void)settings_.SetDWORD("MainWindowLeft", static_cast<DWORD>(normal.left()));
  (void)settings_.SetDWORD("MainWindowWidth", static_cast<DWORD>(normal.width()));
  (void)settings_.SetDWORD("MainWindowHeight", static_cast<DWORD>(normal.height()));
}

}  // namespace pellam::styles
