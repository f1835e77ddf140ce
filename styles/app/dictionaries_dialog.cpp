/*
 * Shows a filtered list over one vector, entries_, and turns what the user picks or types into
 * references. Both constructors fill entries_ and use_ and then call Build, which makes the
 * controls, connects them and calls FillList. FillList runs again when the kind changes or a file
 * is created, since list items hold indices into entries_. OnOk either collects the references of
 * the selected items or, in name entry, creates the file through CreateFile, which New uses too.
 */
#include "styles/app/dictionaries_dialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/base/hresult_exception.h"
#include "interfaces/translation_engine.h"
#include "styles/app/dialog_buttons.h"
#include "styles/app/qt_text.h"
#include "styles/app/user_data_kinds.h"

namespace pellam::styles {
namespace {

// Single kinds that New can make. The search compares whole values, so the mask behind "All
// Files", such as 0x18 for 0x08 and 0x10, is not found and New is disabled there.
constexpr LONG kCreatableKinds[] = {kUserDictionaries, kTmaFiles, 0x08, 0x10, 0x20, kLearningFiles};

bool IsCreatableKind(LONG kind) {
  return std::find(std::begin(kCreatableKinds), std::end(kCreatableKinds), kind) !=
         std::end(kCreatableKinds);
}

// By kind, then by display name.
void SortEntries(std::vector<UserDataFileEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const UserDataFileEntry& a, const UserDataFileEntry& b) {
                     return a.kind != b.kind ? a.kind < b.kind : a.display_name < b.display_name;
                   });
}

}  // namespace

DictionariesDialog::DictionariesDialog(QWidget* parent, Owner* owner, IDispatch* engine,
                                       IDispatch* preferences, const Use& use, int ui_index)
    : QDialog(parent),
      owner_(owner),
      engine_(engine),
      preferences_(preferences),
      files_(engine),
      use_(use),
      ui_index_(ui_index) {
  ComPtr<ITranslationEngine3> typed;
  if (!engine || FAILED(engine->QueryInterface(IID_ITranslationEngine3,
                                               reinterpret_cast<void**>(typed.GetAddressOf())))) {
    throw HresultException(E_NOINTERFACE);
  }
  ThrowIfFailed(typed->put_Preferences(preferences));
  entries_ = ListUserDataFiles(files_, use_.kinds, preferences, owner_, ui_index_);
  Build();
}

DictionariesDialog::DictionariesDialog(QWidget* parent, Owner* owner, const QString& caption,
                                       LONG kinds, const std::vector<UserDataFileEntry>& listed,
                                       int ui_index)
    : QDialog(parent), owner_(owner), ui_index_(ui_index) {
  use_.caption = caption;
  use_.kinds = kinds;
  for (const UserDataFileEntry& entry : listed) {
    // The first entry with a reference wins; the kind and name of a later duplicate are dropped.
    const bool taken = std::any_of(entries_.begin(), entries_.end(), [&](const auto& known) {
      return known.reference == entry.reference;
    });
    if (taken) continue;
    UserDataFileEntry copy = entry;
    // FillList skips entries that are not shown, so a caller's flag is overridden here; with
    // nothing preselected, OK stays disabled until the user picks.
    copy.shown = true;
    copy.preselected = false;
    entries_.push_back(std::move(copy));
  }
  SortEntries(entries_);
  Build();
}

void DictionariesDialog::Build() {
  setObjectName(QStringLiteral("218"));
  setWindowTitle(use_.caption.isEmpty() ? Texts(ui_index_, "Load Dictionaries", "辞書のロード")
                                        : use_.caption);
  kinds_ = new QComboBox(this);
  kinds_->setObjectName(QStringLiteral("1140"));
  int offered = 0;
  for (LONG kind = 1; kind <= 0x80; kind <<= 1) {
    if (!(use_.kinds & kind)) continue;
    kinds_->addItem(Q(UserDataKindName(kind, ui_index_)), static_cast<int>(kind));
    ++offered;
  }
  // A new file needs one kind, so name entry gets no "All Files". With kinds 0x05 the items are
  // 0x01, 0x04 and then 0x05 for all, which is selected to begin with.
  if (offered >= 2 && !use_.name_entry) {
    kinds_->addItem(Texts(ui_index_, "All Files", "すべて"), static_cast<int>(use_.kinds));
    kinds_->setCurrentIndex(kinds_->count() - 1);
  }
  new_ = new QPushButton(Texts(ui_index_, "New", "新規作成"), this);
  new_->setObjectName(QStringLiteral("1141"));
  new_->setVisible(use_.offer_new && !use_.name_entry);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("1145"));
  list_->setViewMode(QListView::ListMode);
  list_->setFlow(QListView::TopToBottom);
  list_->setWrapping(true);
  list_->setResizeMode(QListView::Adjust);
  list_->setSelectionMode(use_.single_selection ? QAbstractItemView::SingleSelection
                                                : QAbstractItemView::ExtendedSelection);
  list_->setMinimumSize(360, 180);
  auto* label = new QLabel(Texts(ui_index_, "file:", "ファイル名："), this);
  label->setObjectName(QStringLiteral("1144"));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("1143"));
  label->setVisible(use_.name_entry);
  name_->setVisible(use_.name_entry);

  auto* top = new QHBoxLayout;
  top->addWidget(kinds_, 1);
  top->addWidget(new_);
  auto* name_row = new QHBoxLayout;
  name_row->addWidget(label);
  name_row->addWidget(name_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(list_, 1);
  layout->addLayout(name_row);
  ok_ = AddOkCancelButtons(this, layout);
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(new_, &QPushButton::clicked, this, [this] { OnNew(); });
  // Connected after the kind list is filled, so adding its items does not run FillList before the
  // other controls exist; Build calls it once itself at the end.
  connect(kinds_, &QComboBox::currentIndexChanged, this, [this] { FillList(); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
    if (!use_.name_entry) OnOk();
  });
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) { OnNameEdited(text); });
  FillList();
}

LONG DictionariesDialog::KindAt(int index) const {
  int seen = 0;
  // Counts the bits set in use_.kinds in the order Build added them. With 0x05, index 1 passes
  // 0x01, ignores the absent 0x02 and answers 0x04; index 2 runs off the end and gives the whole
  // mask.
  for (LONG kind = 1; kind <= 0x80; kind <<= 1) {
    if ((use_.kinds & kind) && seen++ == index) return kind;
  }
  return use_.name_entry ? 0 : use_.kinds;
}

void DictionariesDialog::FillList() {
  const LONG filter = KindAt(kinds_->currentIndex());
  if (!use_.name_entry) new_->setEnabled(IsCreatableKind(filter));
  list_->clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const UserDataFileEntry& entry = entries_[i];
    if (!entry.shown || !(entry.kind & filter)) continue;
    auto* item = new QListWidgetItem(UserDataKindIcon(entry.kind), Q(entry.display_name), list_);
    // The row number will not do, as hidden and filtered entries are skipped.
    item->setData(Qt::UserRole, static_cast<int>(i));
    item->setSelected(entry.preselected);
  }
  if (files_.available()) name_limit_ = files_.LimitNewFileName(filter);
  if (use_.name_entry) {
    if (name_limit_ > 0) name_->setMaxLength(name_limit_);
    // The owner's rule for names can depend on the kind, so the text already typed is checked
    // again.
    OnNameEdited(name_->text());
    name_->setFocus();
  } else {
    list_->setFocus();
  }
  UpdateButtons();
}

void DictionariesDialog::UpdateButtons() {
  ok_->setEnabled(use_.name_entry ? !name_->text().isEmpty()
                                  : !list_->selectedItems().isEmpty());
}

void DictionariesDialog::OnNameEdited(const QString& text) {
  QString fixed = text;
  // FixName is asked when FixNameForMode answers false. A name left unchanged is not set again,
  // which would move the cursor.
  if (!text.isEmpty() && owner_ &&
      (owner_->FixNameForMode(static_cast<int>(KindAt(kinds_->currentIndex())), fixed) ||
       owner_->FixName(fixed)) &&
      fixed != text) {
    const int cursor = name_->cursorPosition();
    const QSignalBlocker block(name_);  // the owner's own change is not offered again
    name_->setText(fixed);
    // setText puts the cursor at the end, so it goes back, cut to the new length: 5 becomes 3 in a
    // three-letter name.
    name_->setCursorPosition(std::min(cursor, static_cast<int>(fixed.size())));
  }
  UpdateButtons();
}

bool DictionariesDialog::CreateFile(LONG kind, const QString& name) {
  std::u16string reference =
      CreateUserDataFile(files_, owner_, kind, ToU16(name), entries_, ui_index_, this);
  if (reference.empty()) return false;
  new_reference_ = reference;
  UserDataFileEntry entry;
  entry.kind = kind;
  entry.reference = std::move(reference);
  entry.display_name = ToU16(name);
  entry.preselected = true;
  entries_.push_back(std::move(entry));
  // Sorting moves entries, which makes the indices in the list items stale until FillList rebuilds
  // them.
  SortEntries(entries_);
  FillList();
  return true;
}

void DictionariesDialog::OnNew() {
  const LONG kind = KindAt(kinds_->currentIndex());
  if (!IsCreatableKind(kind)) return;
  // FillList refreshes the limit for the kind shown when files_ is available; without a positive
  // limit 32767 is used.
  framework::InputFileNameDialog prompt(owner_, NewFileCaption(kind, ui_index_), name_limit_ > 0 ? name_limit_ : 32767,
                                        static_cast<int>(kind), this);
  prompt.setObjectName(QStringLiteral("newFileName"));
  if (prompt.exec() == QDialog::Accepted) (void)CreateFile(kind, prompt.name());
}

void DictionariesDialog::OnOk() {
  if (use_.name_entry) {
    // A creation that fails leaves the dialog open, so another name can be tried.
    if (!name_->text().isEmpty() && CreateFile(KindAt(kinds_->currentIndex()), name_->text())) {
      accept();
    }
    return;
  }
  chosen_.clear();
  // Going by rows gives list order; selectedItems makes no promise of it.
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    if (item->isSelected()) {
      chosen_.push_back(entries_[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())].reference);
    }
  }
  if (!chosen_.empty()) accept();
}

}  // namespace pellam::styles
