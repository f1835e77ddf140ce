/*
 * Shows an engine's dictionary files in a modeless two-column list and lets the user create,
 * rename, delete and open them. SetEngine loads the entries, FillList turns those of the chosen
 * kind into rows, and UpdateCommands derives the state of the buttons from the selection. Rows
 * hold an index into entries_, so a change to that vector must be followed by FillList before a
 * row is used again. Placement is read from the settings at construction and written back at
 * destruction; closing the window only hides it.
 */
#include "styles/app/user_data_dialog.h"

#include <filesystem>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "framework/engines/translation_engine_object_suite.h"
#include "framework/ui/alert_dialog.h"
#include "framework/ui/input_file_name_dialog.h"
#include "framework/ui/window_placement.h"
#include "platform/base/hresult_exception.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"
#include "styles/app/qt_text.h"
#include "styles/app/tool_command.h"
#include "styles/app/user_data_kinds.h"

namespace pellam::styles {
namespace {

constexpr int kQuestionAlert = 310;
constexpr int kErrorAlert = 304;
// The row's index into entries_, not a copy of the entry.
constexpr int kEntryRole = Qt::UserRole;
// The in-use state the row's icon was last drawn with, so that SetCurrentStyle can skip rows that
// did not change.
constexpr int kInUseRole = Qt::UserRole + 1;
constexpr DWORD kUnset = 0xFFFFFFFF;

// The file name of a reference, without folder and extension.
std::u16string BaseNameOf(std::u16string_view reference) {
  return std::filesystem::path(std::u16string(StripFileUrlPrefix(reference))).stem().u16string();
}

// A leading underscore marks a preset: "_base.dic" is one, "base.dic" is not, and neither is an
// empty name. OnDelete empties a preset and keeps it.
bool IsPreset(std::u16string_view reference) {
  const std::u16string name = BaseNameOf(reference);
  return !name.empty() && name.front() == u'_';
}

// Opens the user dictionary in the tool of the machine's command table;
// false when the command is missing or its program cannot start.
bool OpenWithToolCommand(std::u16string_view reference) {
  const std::u16string file = std::filesystem::path(std::u16string(StripFileUrlPrefix(reference)))
                                  .filename()
                                  .u16string();
  return ReadToolCommand(u"Command_07").type != -1 &&
         RunToolCommand(u"Command_07", "file:///" + ToUtf8(file));
}

}  // namespace

// Builds the widgets before it calls RestorePlacement and UpdateCommands, because the first
// measures list_ and the second looks up the actions in commands_. No engine is set yet, so the
// list starts empty.
UserDataDialog::UserDataDialog(QWidget* parent, Owner* owner, const QString& caption,
                               RegistryInterface* settings, int ui_index)
    : QDialog(parent), owner_(owner), settings_(settings), ui_index_(ui_index) {
  setObjectName(QStringLiteral("220"));
  setModal(false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(caption.isEmpty() ? Texts(ui_index, "UserData", "ユーザデータ") : caption);
  kind_list_ = new QComboBox(this);
  kind_list_->setObjectName(QStringLiteral("1140"));
  auto* tools = new QToolBar(this);
  tools->setObjectName(QStringLiteral("toolbar"));
  tools->setIconSize(QSize(16, 16));
  const struct {
    int id;
    QStyle::StandardPixmap icon;
    const char* english;
    const char* japanese;
    void (UserDataDialog::*handler)();
  } actions[] = {
      {kNew, QStyle::SP_FileIcon, "New", "新規作成", &UserDataDialog::OnNew},
      {kRename, QStyle::SP_FileDialogDetailedView, "Rename", "名前の変更", &UserDataDialog::OnRename},
      {kDelete, QStyle::SP_TrashIcon, "Delete", "削除", &UserDataDialog::OnDelete},
      {kOpen, QStyle::SP_DialogOpenButton, "Open", "開く", &UserDataDialog::OnOpen},
  };
  for (const auto& a : actions) {
    if (a.id == kOpen) tools->addSeparator();
    QAction* action = tools->addAction(style()->standardIcon(a.icon), Texts(ui_index, a.english, a.japanese));
    action->setObjectName(QString::number(a.id));
    action->setToolTip(action->text());
    // The handler is copied into the closure because the table is a local array that is gone when
    // the action fires.
    connect(action, &QAction::triggered, this, [this, handler = a.handler, action] {
      if (action->isEnabled()) (this->*handler)();
    });
    commands_.emplace_back(a.id, action);
  }
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("1156"));
  list_->setColumnCount(2);
  list_->setHeaderLabels({Texts(ui_index, "Name", "名前"),
                          Texts(ui_index, "Translation Style", "翻訳スタイル")});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->header()->setSectionsClickable(false);
  auto* close = new QPushButton(Texts(ui_index, "Cancel", "閉じる"), this);
  close->setObjectName(QStringLiteral("2"));
  connect(close, &QPushButton::clicked, this, [this] { HideDialog(); });

  auto* top = new QHBoxLayout;
  top->addWidget(tools);
  top->addStretch(1);
  top->addWidget(kind_list_);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 4);
  layout->addLayout(top);
  layout->addWidget(list_, 1);
  layout->addLayout(bottom);
  setMinimumSize(300, 200);
  resize(420, 300);

  // The activated signal comes from a choice by the user, not from code that fills the box, so
  // SetEngine can add kinds without starting a refill for each.
  connect(kind_list_, &QComboBox::activated, this, [this] { FillList(); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
  // A double click obeys the same enabled state as the Open button, so it does nothing for kinds
  // that cannot be opened.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (QAction* open = command(kOpen); open->isEnabled()) OnOpen();
  });
  RestorePlacement();
  UpdateCommands();
}

// The child widgets still exist in this body, as QWidget deletes them later; the column widths can
// therefore still be read.
UserDataDialog::~UserDataDialog() {
  SavePlacement();
}

// Returns null for an unknown id. Callers use the result unchecked, so an id passed here must be
// in the constructor's table.
QAction* UserDataDialog::command(int id) const {
  for (const auto& [command_id, action] : commands_) {
    if (command_id == id) return action;
  }
  return nullptr;
}

void UserDataDialog::RestorePlacement() {
  if (!settings_) return;
  DWORD value = 0;
  DWORD top = kUnset, left = 0, width = 0, height = 0;
  // The rectangle is applied only when all four values are present; otherwise the constructor's
  // default size stays.
  if (settings_->ReadDWORD("HNUserDataDialogTop", top) &&
      settings_->ReadDWORD("HNUserDataDialogLeft", left) &&
      settings_->ReadDWORD("HNUserDataDialogWidth", width) &&
      settings_->ReadDWORD("HNUserDataDialogHeight", height)) {
    // The casts undo those in SavePlacement: a left edge of -8 is stored as 0xFFFFFFF8 and becomes
    // -8 again here.
    setGeometry(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                static_cast<int>(height));
    framework::FitWindowToScreens(*this);
  }
  DWORD first = 0, second = 0;
  // Without saved widths each column gets half of the room left beside a scroll bar, but at least
  // 150. A viewport of 416 and a bar of 16 give 200; a viewport of 300 gives 142, raised to 150.
  const int half = (list_->viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent)) / 2;
  const bool widths = settings_->ReadDWORD("HNUserDataColumn1Width", first) &&
                      settings_->ReadDWORD("HNUserDataColumn2Width", second);
  list_->header()->resizeSection(0, widths ? static_cast<int>(first) : std::max(half, 150));
  list_->header()->resizeSection(1, widths ? static_cast<int>(second) : std::max(half, 150));
  bool loaded_only = false;
  loaded_only_ = settings_->GetBool("HNUserDataLoadedOnly", loaded_only) && loaded_only;
  // Only remembered here, since the kind box is still empty; SetEngine looks for this kind when it
  // fills the box.
  if (settings_->ReadDWORD("HNUserDataCurrentType", value)) current_kind_ = static_cast<int>(value);
}

void UserDataDialog::SavePlacement() {
  if (!settings_) return;
  // geometry() leaves out the window frame, which matches setGeometry in RestorePlacement. Saving
  // the outer frame instead would shift the window at each restart.
  const QRect frame = geometry();
  (void)settings_->SetDWORD("HNUserDataDialogTop", static_cast<DWORD>(frame.top()));
  (void)settings_->SetDWORD("HNUserDataDialogLeft", static_cast<DWORD>(frame.left()));
  (void)settings_->SetDWORD("HNUserDataDialogWidth", static_cast<DWORD>(frame.width()));
  (void)settings_->SetDWORD("HNUserDataDialogHeight", static_cast<DWORD>(frame.height()));
  (void)settings_->SetDWORD("HNUserDataColumn1Width", static_cast<DWORD>(list_->columnWidth(0)));
  (void)settings_->SetDWORD("HNUserDataColumn2Width", static_cast<DWORD>(list_->columnWidth(1)));
  (void)settings_->SetDWORD("HNUserDataLoadedOnly", loaded_only_ ? 1 : 0);
  (void)settings_->SetDWORD("HNUserDataCurrentType", static_cast<DWORD>(current_kind_));
}

// Replaces the engine and everything derived from it; passing the current engine again changes
// nothing. The old state is dropped before the null test, so a null engine leaves an empty dialog.
void UserDataDialog::SetEngine(IDispatch* engine, LONG kinds) {
  if (engine == engine_.Get()) return;
  kind_list_->clear();
  engine_.reset();
  defaults_.reset();
  files_ = framework::HNDictionaryInformationHelper(nullptr);
  features_ = framework::IFeaturesSupportedHelperCache();
  current_style_.clear();
  entries_.clear();
  list_->clear();
  if (!engine) return;

  ComPtr<ITranslationEngine3> typed;
  ThrowIfFailed(engine->QueryInterface(IID_ITranslationEngine3,
                                       reinterpret_cast<void**>(typed.GetAddressOf())));
  ComPtr<IDispatch> defaults;
  ThrowIfFailed(typed->GetDefaultPreferences(defaults.GetAddressOf()));
  // Set only after both calls above were checked. If one fails, engine_ stays empty and the same
  // engine can be passed again without being taken for the current one.
  engine_ = ComPtr<IDispatch>(engine);
  defaults_ = defaults;
  kinds_ = kinds;
  files_ = framework::HNDictionaryInformationHelper(engine);
  features_ = framework::IFeaturesSupportedHelperCache(ComPtr<IUnknown>(engine));
  const auto feature = [this](std::u16string_view name) {
    try {
      return features_.FeatureSupported(name);
    } catch (const HresultException&) {
      return false;  // an engine that cannot tell offers nothing
    }
  };
  may_create_user_ = feature(u"UDs") && !feature(u"CantCreateUDs");
  may_create_tma_ = feature(u"TMAs") && !feature(u"CantCreateTMAs");
  // Needs files_, kinds_ and defaults_, so it must come after they are set.
  LoadEntries();

  int remembered = -1, added = 0;
  // Visits the eight single bits from 0x01 to 0x80. With kinds 0x05 it adds the entries for 0x01
  // and 0x04, and the combined entry below then carries 5.
  for (LONG kind = 1; kind <= 0x80; kind <<= 1) {
    if (!(kinds & kind)) continue;
    if (kind == current_kind_) remembered = kind_list_->count();
    kind_list_->addItem(Q(UserDataKindName(kind, ui_index_)), static_cast<int>(kind));
    ++added;
  }
  // Its data is the whole mask, so the bit test in FillList accepts every offered kind. With a
  // single kind it would only repeat that entry.
  if (added > 1) kind_list_->addItem(Texts(ui_index_, "All Files", "すべての辞書"), static_cast<int>(kinds));
  // This does not emit activated, so the rows stay empty until ShowDialog calls FillList.
  kind_list_->setCurrentIndex(remembered >= 0 ? remembered : 0);
}

// The rows go first because their indexes refer to the old entries_. The caller has to run
// FillList afterwards to show the new ones.
void UserDataDialog::LoadEntries() {
  list_->clear();
  entries_ = ListUserDataFiles(files_, kinds_, defaults_.Get(), owner_, ui_index_);
}

// A hidden dialog rereads the files whenever it is shown, a visible one only on request. The rows
// are rebuilt in both cases.
void UserDataDialog::ShowDialog(bool reload) {
  if (!isVisible()) {
    LoadEntries();
    show();
  } else if (reload) {
    LoadEntries();
  }
  FillList();
}

void UserDataDialog::HideDialog() {
  if (isVisible()) hide();
}

// Rebuilds the rows from entries_ without asking the engine for its files again. It also sets
// whether New is possible, the remembered kind and the name limit, which all depend on the filter.
// With no kind chosen the filter is 0 and no entry matches.
void UserDataDialog::FillList() {
  const LONG filter = kind_list_->currentIndex() >= 0 ? kind_list_->currentData().toInt() : 0;
  switch (filter) {
    case kUserDictionaries:
      can_new_ = may_create_user_;
      break;
    case kTmaFiles:
      can_new_ = may_create_tma_;
      break;
    case 0x08:
    case 0x10:
    case 0x20:
    case kLearningFiles:
      can_new_ = true;
      break;
    // A value not listed above, such as the combined mask of "All Files", names no single kind to
    // create, so New is disabled.
    default:
      can_new_ = false;
  }
  current_kind_ = kind_list_->currentIndex() >= 0 ? static_cast<int>(filter) : -1;
  list_->clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const UserDataFileEntry& entry = entries_[i];
    // A bit test rather than equality: an entry of kind 0x04 passes the filter 0x04 and also the
    // combined filter 0x05.
    if (!entry.shown || !(entry.kind & filter)) continue;
    const bool in_use = InCurrentStyle(entry);
    if (loaded_only_ && !in_use) continue;
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, Q(entry.display_name));
    item->setIcon(0, UserDataKindIcon(entry.kind, in_use));
    item->setData(0, kEntryRole, static_cast<int>(i));
    item->setData(0, kInUseRole, in_use);
    // Selecting a row runs UpdateCommands through the selection signal, and that reads kEntryRole.
    // The index must already be stored, or the lookup would yield entry 0.
    item->setSelected(entry.preselected);
    QStringList names;
    for (const std::string& name : StylesUsing(entry)) names << Q8(name);
    item->setText(1, names.join(QStringLiteral(", ")));
  }
  // OnNew and OnRename pass this to their prompts and replace a value of zero or less with 32767.
  name_limit_ = files_.LimitNewFileName(filter);
  UpdateCommands();
}

// Without an owner no file counts as in use. Exceptions end here so that one unreadable entry does
// not stop FillList halfway.
bool UserDataDialog::InCurrentStyle(const UserDataFileEntry& entry) {
  try {
    return owner_ && owner_->IsFileInCurrentStyle(entry.kind, entry.reference);
  } catch (...) {
    return false;  // a style that cannot be read marks nothing
  }
}

std::vector<std::string> UserDataDialog::StylesUsing(const UserDataFileEntry& entry) {
  try {
    return owner_ ? owner_->StylesUsingFile(entry.kind, entry.reference)
                  : std::vector<std::string>();
  } catch (...) {
    return {};  // a style that cannot be read names no file
  }
}

// Returns null unless exactly one row is selected, which also disables Delete, Rename and Open for
// a multiple selection. The pointer leads into entries_ and is valid only until that vector
// changes.
UserDataFileEntry* UserDataDialog::SelectedEntry() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  if (selected.size() != 1) return nullptr;
  return &entries_[static_cast<std::size_t>(selected.front()->data(0, kEntryRole).toInt())];
}

void UserDataDialog::UpdateCommands() {
  const UserDataFileEntry* entry = SelectedEntry();
  std::u16string reason;
  // Without an owner there is nobody to object, so only the kind decides. The owner is not asked
  // when no entry is selected or the kind is already excluded.
  const bool changeable = entry && entry->kind != 0x01 && entry->kind != kTechnicalDictionaries &&
                          (!owner_ || owner_->MayChangeFile(entry->reference, reason));
  const std::u16string name = entry ? BaseNameOf(entry->reference) : std::u16string();
  command(kNew)->setEnabled(can_new_);
  command(kDelete)->setEnabled(changeable);
  // Rename is stricter than Delete: a preset or a reference without a base name cannot be renamed,
  // while Delete stays open to presets because OnDelete only clears them.
  command(kRename)->setEnabled(changeable && !name.empty() && name.front() != u'_');
  command(kOpen)->setEnabled(entry && (entry->kind == 0x01 || entry->kind == kUserDictionaries ||
                                       entry->kind == kTmaFiles));
}

// Only the result 1 means yes; any other result of the alert counts as a refusal.
bool UserDataDialog::Ask(const QString& question, const UserDataFileEntry& entry) {
  const std::u16string description =
      UserDataKindName(entry.kind, ui_index_) + u"[ " + entry.display_name + u" ]";
  return framework::ShowAlertDialog(kQuestionAlert, this, ToU16(question), description) == 1;
}

void UserDataDialog::OnNew() {
  const LONG kind = kind_list_->currentData().toInt();
  framework::InputFileNameDialog prompt(owner_, NewFileCaption(kind, ui_index_),
                                        name_limit_ > 0 ? name_limit_ : 32767,
                                        static_cast<int>(kind), this);
  prompt.setObjectName(QStringLiteral("newFileName"));
  if (prompt.exec() != QDialog::Accepted) return;
  // The watch is off while the dialog itself changes files. Each path from here must reach the
  // matching call at the end, so a new early return would leave the watch off.
  if (owner_) owner_->EnableUserDataWatch(false);
  std::u16string reference =
      CreateUserDataFile(files_, owner_, kind, ToU16(prompt.name()), entries_, ui_index_, this);
  // An empty reference means that no file was created, and the list stays as it is.
  if (!reference.empty()) {
    UserDataFileEntry entry;
    entry.kind = kind;
    entry.reference = std::move(reference);
    entry.display_name = ToU16(prompt.name());
    // Makes FillList select the new file's row, so the commands apply to it at once.
    entry.preselected = true;
    entries_.push_back(std::move(entry));
    FillList();
  }
  if (owner_) owner_->EnableUserDataWatch(true);
}

void UserDataDialog::OnRename() {
  UserDataFileEntry* entry = SelectedEntry();
  if (!entry) return;
  const LONG kind = entry->kind;
  // A copy, because the loop below overwrites the entry's reference while it still compares
  // against the old one.
  const std::u16string old_reference = entry->reference;
  if (!StylesUsing(*entry).empty() &&
      !Ask(Texts(ui_index_, "^1 is used by translation styles.\nRename it anyway?",
                 "^1の名前を変更します。\nこのファイルを使用しているスタイルがありますが、よろしいですか？"),
           *entry)) {
    return;
  }
  framework::InputFileNameDialog prompt(owner_, Texts(ui_index_, "Enter the new file name", "新しいファイル名を入力"),
                                        name_limit_ > 0 ? name_limit_ : 32767,
                                        static_cast<int>(kind), this);
  prompt.setObjectName(QStringLiteral("newFileName"));
  if (prompt.exec() != QDialog::Accepted) return;
  // Checked before anything changes.
  const std::u16string new_reference =
      CheckNewFileName(files_, kind, ToU16(prompt.name()), entries_, ui_index_, this);
  // Still before the watch is switched off, so this return has nothing to restore.
  if (new_reference.empty()) return;
  if (owner_) owner_->EnableUserDataWatch(false);
  const int code = files_.RenameDictionary(kind, new_reference, old_reference);
  if (code != 0) {
    ReportEngineError(files_, code, kErrorAlert,
                      Texts(ui_index_, "Cannot rename file", "名前の変更に失敗しました。"), ui_index_,
                      this);
  } else {
    // The styles follow only after the engine has renamed the file; after an error they keep the
    // old reference, which is still the right one.
    if (owner_) (void)owner_->ReplaceFileInStyles(kind, new_reference, old_reference);
    for (UserDataFileEntry& renamed : entries_) {
      // The kind is compared too, so an entry of another kind with the same reference is left
      // alone.
      if (renamed.reference == old_reference && renamed.kind == kind) {
        renamed.reference = new_reference;
        renamed.display_name = GetDictionaryDisplayName(defaults_.Get(), new_reference, ui_index_);
      }
    }
    FillList();
  }
  if (owner_) owner_->EnableUserDataWatch(true);
}

// Deletes an ordinary file after one question. A preset is emptied instead, after one question or,
// when styles use it, two. Nothing changes until the questions are answered with yes.
void UserDataDialog::OnDelete() {
  const UserDataFileEntry* entry = SelectedEntry();
  if (!entry) return;
  const LONG kind = entry->kind;
  // Copied because the entry is erased below, and the comparison inside erase_if must not read
  // from an element that is being moved.
  const std::u16string reference = entry->reference;
  const bool used = !StylesUsing(*entry).empty();
  const bool preset = IsPreset(reference);
  if (preset) {
    if (!Ask(Texts(ui_index_,
                   "^1 is a preset.\nIt cannot be deleted, but its contents will be cleared. Continue?",
                   "^1はプリセットです。\n削除はできませんが、内容をクリアをします。続けますか？"),
             *entry)) {
      return;
    }
    if (used && !Ask(Texts(ui_index_, "Translation styles use ^1.\nContinue?",
                           "^1を使用しているスタイルがありますが、よろしいですか？"),
                     *entry)) {
      return;
    }
  } else if (!Ask(used ? Texts(ui_index_, "^1 will be deleted.\nTranslation styles use this file. Continue?",
                               "^1を削除します。\nこのファイルを使用しているスタイルがありますが、よろしいですか？")
                       : Texts(ui_index_, "^1 will be deleted.\nContinue?", "^1を削除します。\nよろしいですか？"),
                  *entry)) {
    return;
  }
  if (owner_) owner_->EnableUserDataWatch(false);
  const QString failed = Texts(ui_index_, "Cannot delete file", "削除に失敗しました。");
  int code = files_.DeleteDictionary(kind, reference);
  // A preset is created again under the same reference. Its row and the styles that name it
  // therefore stay valid, and neither is touched below. A failure to create is reported like a
  // failure to delete.
  if (code == 0 && preset) code = files_.CreateDictionary(kind, reference);  // emptied, kept
  if (code != 0) {
    ReportEngineError(files_, code, kErrorAlert, failed, ui_index_, this);
  } else if (!preset) {
    if (owner_) (void)owner_->ReplaceFileInStyles(kind, {}, reference);
    std::erase_if(entries_, [&](const UserDataFileEntry& e) {
      return e.kind == kind && e.reference == reference;
    });
    // Erasing shifts the later entries: after entry 2 is removed, the former entry 3 is entry 2,
    // so the indexes in the rows must be renewed.
    FillList();
  }
  if (owner_) owner_->EnableUserDataWatch(true);
}

void UserDataDialog::OnOpen() {
  const UserDataFileEntry* entry = SelectedEntry();
  if (!entry) return;
  const QCursor wait(Qt::WaitCursor);
  // Qt keeps override cursors on a stack, so each way out of this method has to restore exactly
  // once.
  QApplication::setOverrideCursor(wait);
  const LONG kind = entry->kind;
  const std::u16string reference = entry->reference;
  try {
    framework::TranslationEngineObjectSuite suite(engine_, nullptr, nullptr);
    const std::filesystem::path file(files_.GetDictionaryFilePath(kind, reference));
    if (kind == kTmaFiles) {
      // When the engine gives no path, the reference itself is passed to the editor.
      KeepEditor(suite.StartTmaEditor(file.empty() ? std::filesystem::path(reference) : file));
    } else {
      const std::u16string extension = std::filesystem::path(reference).extension().u16string();
      const bool tool = EqualsIgnoreCase(extension, u".zduej") || EqualsIgnoreCase(extension, u".zduje");
      // Only the two listed extensions try the machine's tool. If it starts, nothing else is
      // opened; if it does not, or the extension differs, the engine's editor is used, provided a
      // path is known.
      if (!(tool && OpenWithToolCommand(reference)) && !file.empty()) {
        try {
          KeepEditor(suite.StartUserDictionaryEditor(file));
        } catch (...) {
          // A dictionary's editor that cannot start: nothing happens.
        }
      }
    }
  } catch (...) {
    // Restored before the alert, so that the user does not answer it under a wait cursor.
    QApplication::restoreOverrideCursor();
    framework::ShowAlertRequest(framework::ExceptionAlertFor(std::current_exception()));
    return;
  }
  QApplication::restoreOverrideCursor();
}

void UserDataDialog::KeepEditor(ComPtr<IDispatch> editor) {
  // An editor started on the bus ends with its last reference: it is held
  // until the dialog goes (one reference per editor object).
  for (const ComPtr<IDispatch>& held : editors_) {
    // Compares the interface pointers, so opening a second file in an editor already held adds no
    // further reference.
    if (held.Get() == editor.Get()) return;
  }
  if (editor) editors_.push_back(std::move(editor));
}

// Opens the menu only over the rows' area and with a selection, since its commands act on the
// selected row.
void UserDataDialog::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint in_list = list_->viewport()->mapFromGlobal(event->globalPos());
  if (!list_->viewport()->rect().contains(in_list) || list_->selectedItems().isEmpty()) return;
  QPoint at = event->globalPos();
  // A menu opened by key has no useful pointer position, so it is placed 10 pixels inside the
  // first selected row.
  if (event->reason() == QContextMenuEvent::Keyboard) {
    at = list_->viewport()->mapToGlobal(list_->visualItemRect(list_->selectedItems().front()).topLeft() +
                                        QPoint(10, 10));
  }
  ShowContextMenu(at);
}

void UserDataDialog::ShowContextMenu(const QPoint& global) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("221"));
  const struct {
    int id;
    const char* english;
    const char* japanese;
  } items[] = {{kOpen, "&Open...", "開く(&O)..."},
               {kRename, "&Rename...", "名前の変更(&R)..."},
               {kDelete, "De&l", "削除(&L)"}};
  for (const auto& item : items) {
    QAction* source = command(item.id);
    QAction* action = menu.addAction(Texts(ui_index_, item.english, item.japanese));
    action->setEnabled(source->isEnabled());
    // Each menu item triggers the toolbar's action instead of calling a handler, so both ways
    // share one enabled state and one code path.
    connect(action, &QAction::triggered, source, &QAction::trigger);
  }
  menu.exec(global);
}

// The name only tells whether the style changed; InCurrentStyle asks the owner, which must
// therefore have switched to the new style before this call.
void UserDataDialog::SetCurrentStyle(const std::string& style) {
  if (style == current_style_) return;
  current_style_ = style;
  // With this filter the style decides which rows exist, so they are rebuilt. Otherwise only the
  // icons can change, and updating them in place keeps the selection and the scroll position.
  if (loaded_only_) {
    FillList();
    return;
  }
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    const UserDataFileEntry& entry = entries_[static_cast<std::size_t>(item->data(0, kEntryRole).toInt())];
    const bool in_use = InCurrentStyle(entry);
    if (in_use != item->data(0, kInUseRole).toBool()) {
      item->setIcon(0, UserDataKindIcon(entry.kind, in_use));
      item->setData(0, kInUseRole, in_use);
    }
  }
}

// The close request is refused and the window hidden instead, so the entries and the editors held
// in editors_ live on for the next ShowDialog.
void UserDataDialog::closeEvent(QCloseEvent* event) {
  event->ignore();
  HideDialog();
}

// QDialog calls this for the Escape key. Hiding without the base method means that no rejected
// signal is sent.
void UserDataDialog::reject() {
  HideDialog();
}

}  // namespace pellam::styles
