/*
 * The page works on entries_, the ordered list of references, and list_ is a picture of it in
 * which tree row i shows entries_[i]. The constructor asks the engine for its language pair,
 * settles limits_ from a table, builds the widgets and fills entries_ from the preferences object.
 * The button handlers change entries_, then rebuild the tree with Refresh, put the selection back
 * with Select and settle the buttons with UpdateControls, in that order, because a rebuild drops
 * the selection. OnOk sorts the references by kind and writes them back before it accepts the
 * dialog.
 */
#include "styles/app/dictionaries_page.h"

#include <algorithm>
#include <span>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "common/style/preferences_accessor.h"
#include "framework/engines/engine_specification.h"
#include "framework/ui/alert_dialog.h"
#include "platform/base/hresult_exception.h"
#include "platform/text/char_class.h"
#include "styles/app/dialog_buttons.h"
#include "styles/app/qt_text.h"
#include "styles/app/user_data_kinds.h"

namespace pellam::styles {
namespace {

constexpr int kMessageAlert = 302;
// A reference that starts with this cannot be removed from the list, and a system dictionary that
// carries it is shown as kind 0 instead of 6.
constexpr std::u16string_view kBuiltinPrefix = u"builtin://";

// A pair has a direction. Both names are compared exactly, so a table that should cover both
// directions lists both.
struct LanguagePair {
  std::u16string_view source;
  std::u16string_view target;
};

// How many files of the limited kinds a style of a pair holds, and the
// texts that refuse one more. Rows are tried in order; no row: the last.
struct PairLimits {
  // An empty span matches no pair, so such a row is reached only as the fallback of LimitsOf.
  std::span<const LanguagePair> pairs;
  bool tma_allowed;
  bool user_files_editable;
  // The messages below spell their number out, so a changed technical or user limit needs its
  // English and Japanese text changed too.
  int technical;
  int user;
  int tma;
  const char* technical_english;
  const char* technical_japanese;
  const char* user_english;
  const char* user_japanese;
};

constexpr LanguagePair kEnglishJapanese[] = {{u"English", u"Japanese"}, {u"Japanese", u"English"}};
constexpr LanguagePair kChinese[] = {{u"Japanese", u"ChineseS"},
                                     {u"Japanese", u"ChineseT"},
                                     {u"ChineseS", u"Japanese"},
                                     {u"ChineseT", u"Japanese"}};
constexpr LanguagePair kKorean[] = {{u"Japanese", u"Korean"}, {u"Korean", u"Japanese"}};
constexpr LanguagePair kEuropean[] = {
    {u"English", u"French"},     {u"French", u"English"},  {u"English", u"German"},
    {u"German", u"English"},     {u"English", u"Italian"}, {u"Italian", u"English"},
    {u"English", u"Portuguese"}, {u"Portuguese", u"English"}, {u"English", u"Spanish"},
    {u"Spanish", u"English"}};

// The rows hold spans over the arrays above, which therefore must have static storage. The
// fallback has to stay last, because LimitsOf returns the last row when no pair matches.
constexpr PairLimits kPairLimits[] = {
    {kEnglishJapanese, true, true, 10, 5, 1, "More than 10 TDs cannot be loaded.",
     "専門辞書は10個までしかロードできません。", "More than 5 user dictionaries cannot be loaded.",
     "ユーザ辞書は５個までしかロードできません。"},
    {kChinese, false, false, 1, 1, 0, "More than 1 TDs cannot be loaded.",
     "専門辞書はひとつしかロードできません。", "More than 1 user dictionaries cannot be loaded.",
     "ユーザ辞書はひとつしかロードできません。"},
    {kKorean, false, false, 1, 0, 0, "More than 1 TDs cannot be loaded.",
     "専門辞書はひとつしかロードできません。", "", ""},
    {kEuropean, false, false, 2, 1, 0, "More than 2 TDs cannot be loaded.",
     "専門辞書は２個までしかロードできません。", "More than 1 user dictionaries cannot be loaded.",
     "ユーザ辞書はひとつしかロードできません。"},
    {{}, false, true, 0, 0, 0, "", "", "", ""},
};

// Returns a reference into the static table, so it stays valid. English to French passes the first
// three rows and stops at kEuropean with 2 technical dictionaries; empty names, as with no engine,
// match nothing and give the last row.
const PairLimits& LimitsOf(std::u16string_view source, std::u16string_view target) {
  for (const PairLimits& row : kPairLimits) {
    for (const LanguagePair& pair : row.pairs) {
      if (pair.source == source && pair.target == target) return row;
    }
  }
  return kPairLimits[std::size(kPairLimits) - 1];
}

// The type texts of the entry kinds 0 to 6.
constexpr std::pair<const char*, const char*> kKindTexts[] = {
    {"System Dictionary", "システム辞書"},
    {"User Dictionary", "ユーザ辞書"},
    {"Translation Memory Archive", "事例文ファイル"},
    {"Sentence End Finder File", "文末判定条件ファイル"},
    {"Pre-Edit File", "原文置換条件ファイル"},
    {"Post-Edit File", "訳文置換条件ファイル"},
    {"Technical Dictionary", "専門辞書"},
};

// This text is not part of the table because it does not vary with the pair: the limit is 1 in the
// one row that allows TMA files.
QString TmaLimitMessage(int ui_index) {
  return Texts(ui_index, "More than 1 tma file cannot be loaded.",
               "事例ファイルはひとつしかロードできません。");
}

// Written in kind groups, not in the page's order, for these pairs.
bool WritesByKind(std::u16string_view source, std::u16string_view target) {
  // Japanese to ChineseS gives true, Japanese to Korean gives false and keeps the page's order.
  return (source == u"Japanese" && (target == u"ChineseS" || target == u"ChineseT")) ||
         ((source == u"ChineseS" || source == u"ChineseT") && target == u"Japanese");
}

}  // namespace

// A failure while the engine is asked for its pair leaves the constructor as an exception, since
// that part runs outside Guarded; a failure while the list is filled becomes an alert and the page
// still opens.
DictionariesPage::DictionariesPage(QWidget* parent, int ui_index, IDispatch* engine,
                                   IDispatch* preferences)
    : QDialog(parent), ui_index_(ui_index), engine_(engine), preferences_(preferences) {
  // Without an engine both language names stay empty, and the fallback row of the limits applies.
  if (engine) {
    ComPtr<ITranslationEngine3> typed;
    ThrowIfFailed(engine->QueryInterface(IID_ITranslationEngine3,
                                         reinterpret_cast<void**>(typed.GetAddressOf())));
    ComPtr<IDispatch> specification;
    ThrowIfFailed(typed->get_TranslationEngineSpecification(specification.GetAddressOf()));
    const framework::EngineSpecification info(specification);
    source_ = info.GetSourceLanguage();
    target_ = info.GetTargetLanguage();
  }
  const PairLimits& limits = LimitsOf(source_, target_);
  // The texts are settled in the user's language once, so the handlers need neither the table nor
  // the pair to refuse a file.
  limits_ = {limits.tma_allowed,
             limits.user_files_editable,
             limits.technical,
             limits.user,
             limits.tma,
             Texts(ui_index, limits.technical_english, limits.technical_japanese),
             Texts(ui_index, limits.user_english, limits.user_japanese)};

  setObjectName(QStringLiteral("8000"));
  setWindowTitle(Texts(ui_index, "Dictionaries", "翻訳で使用する辞書の設定"));
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("8008"));
  list_->setColumnCount(2);
  list_->setHeaderLabels({Texts(ui_index, "Dictionaries", "翻訳に使用する辞書の一覧"),
                          Texts(ui_index, "Type", "種類")});
  // The rows form a flat list, so the index of a top-level item is also the index into entries_.
  list_->setRootIsDecorated(false);
  // With single selection LastSelected gives the one selected row, which Up, Down and Remove rely
  // on.
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setMinimumSize(420, 240);
  // The row order is the order that gets stored, so the headers offer no click that could suggest
  // sorting.
  list_->header()->setSectionsClickable(false);
  // Two thirds of the minimum width go to the name column: 420 / 3 * 2 = 280 pixels.
  list_->header()->resizeSection(0, list_->minimumWidth() / 3 * 2);
  const auto button = [this](const char* id, const char* english, const char* japanese) {
    auto* b = new QPushButton(Texts(ui_index_, english, japanese), this);
    b->setObjectName(QString::fromLatin1(id));
    return b;
  };
  up_ = button("8001", "&Up", "上へ(&U)");
  down_ = button("8002", "Do&wn", "下へ(&W)");
  load_ = button("8003", "&Load", "ロード(&L)");
  remove_ = button("8004", "&Remove", "アンロード(&R)");
  new_ = button("8005", "&New", "新規作成(&N)");
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {up_, down_}) buttons->addWidget(b);
  buttons->addSpacing(8);
  for (QPushButton* b : {load_, remove_}) buttons->addWidget(b);
  buttons->addSpacing(8);
  buttons->addWidget(new_);
  buttons->addStretch(1);
  auto* body = new QHBoxLayout;
  body->addWidget(list_, 1);
  body->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  // The helper hands back the button whose click means OK. OnOk decides itself when the dialog is
  // accepted, so a failed write can keep the page open.
  connect(AddOkCancelButtons(this, layout), &QPushButton::clicked, this,
          [this] { Guarded([this] { OnOk(); }); });
  connect(up_, &QPushButton::clicked, this, [this] { Guarded([this] { OnMove(-1); }); });
  connect(down_, &QPushButton::clicked, this, [this] { Guarded([this] { OnMove(1); }); });
  connect(load_, &QPushButton::clicked, this, [this] { Guarded([this] { OnLoad(); }); });
  connect(remove_, &QPushButton::clicked, this, [this] { Guarded([this] { OnRemove(); }); });
  connect(new_, &QPushButton::clicked, this, [this] { Guarded([this] { OnNew(); }); });
  // Clearing the tree in Refresh can raise this signal too. Nothing is selected at that moment, so
  // UpdateControls looks up no row in entries_.
  connect(list_, &QTreeWidget::itemSelectionChanged, this,
          [this] { Guarded([this] { UpdateControls(); }); });
  // The limits and the widgets must exist by now: FillFromStyle draws into list_, and
  // UpdateControls reads limits_ and switches the buttons.
  Guarded([this] {
    FillFromStyle();
    UpdateControls();
  });
}

template <typename Handler>
void DictionariesPage::Guarded(Handler&& handler) {
  // Qt does not support exceptions that pass through its signal delivery, so whatever a handler
  // throws has to end here.
  try {
    handler();
  } catch (...) {
    framework::ShowAlertRequest(framework::ExceptionAlertFor(std::current_exception()));
  }
}

// Collects the dictionary list first, then the sentence-end-finder, pre-edit and post-edit files,
// and keeps those that pass validation. The references go into entries_ directly and not through
// InsertEntry, so no duplicate test is made.
void DictionariesPage::FillFromStyle() {
  entries_.clear();
  const PreferencesAccessor prefs(preferences_.Get());
  std::vector<std::u16string> references = prefs.GetDictionaryList();
  // OnOk writes under the same three prefixes; a prefix changed in one place alone would make the
  // page read and write different lists.
  for (std::u16string_view prefix : {u"UserSEFFile_", u"PreEditFile_", u"PostEditFile_"}) {
    for (std::u16string& reference : prefs.GetNumberedList(prefix)) {
      references.push_back(std::move(reference));
    }
  }
  for (std::u16string& reference : references) {
    try {
      // Refusal is reported by an exception, and a refused reference is missing from entries_. As
      // OnOk writes what entries_ holds, pressing OK also drops that reference from the style.
      prefs.ValidateDictionary(reference, nullptr);
      entries_.push_back(std::move(reference));
    } catch (const HresultException&) {
      // A file the engine no longer takes is left out without a word.
    }
  }
  Refresh();
}

// The result is used twice: as the index into kKindTexts and as the shift that gives the kind bit.
// The tests run in a fixed order and the first match wins, so a name that passes several of them
// gets the earliest kind.
int DictionariesPage::EntryKind(const std::u16string& reference) const {
  if (!preferences_) return -1;
  const PreferencesAccessor prefs(preferences_.Get());
  // A system dictionary outside the built-in prefix is presented as a technical dictionary.
  if (prefs.IsSystemDictionaryName(reference)) return reference.starts_with(kBuiltinPrefix) ? 0 : 6;
  if (prefs.IsTechnicalDictionaryName(reference)) return 6;
  if (prefs.IsUserDictionaryName(reference)) return 1;
  if (prefs.IsTMADictionaryName(reference)) return 2;
  if (prefs.IsSEFDictionaryName(reference)) return 3;
  if (prefs.IsPreEditDictionaryName(reference)) return 4;
  if (prefs.IsPostEditDictionaryName(reference)) return 5;
  return -1;
}

// Rebuilds all rows from entries_, which loses the selection and the scroll position; a caller
// that wants a row selected calls Select afterwards.
void DictionariesPage::Refresh() {
  list_->clear();
  for (const std::u16string& reference : entries_) {
    const int kind = EntryKind(reference);
    // Giving the tree as parent appends the row and hands over its ownership, which keeps the rows
    // in the order of entries_.
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, Q(GetDictionaryDisplayName(preferences_.Get(), reference, ui_index_)));
    // A reference of unknown kind still gets a row with its name, so that the row numbers keep
    // matching entries_, but no icon and no type text.
    if (kind >= 0) {
      // Turns the kind's position into its bit: kind 2 gives 1 << 2 = 4.
      item->setIcon(0, UserDataKindIcon(LONG{1} << kind));
      item->setText(1, Texts(ui_index_, kKindTexts[kind].first, kKindTexts[kind].second));
    }
  }
}

// The built-in test comes first and holds for every pair. Where user files are not editable, user
// dictionaries and TMA files stay as well, while technical dictionaries and rule files can go.
bool DictionariesPage::CanRemove(const std::u16string& reference) const {
  if (reference.starts_with(kBuiltinPrefix)) return false;
  if (limits_.user_files_editable) return true;
  const PreferencesAccessor prefs(preferences_.Get());
  return !prefs.IsUserDictionaryName(reference) && !prefs.IsTMADictionaryName(reference);
}

void DictionariesPage::UpdateControls() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  load_->setEnabled(true);
  new_->setVisible(limits_.user_files_editable);
  new_->setEnabled(limits_.user_files_editable);
  // With nothing selected the loop below does not run, so this start value is what turns Remove
  // off.
  bool removable = !selected.isEmpty();
  for (QTreeWidgetItem* item : selected) {
    removable = removable && CanRemove(entries_[static_cast<std::size_t>(list_->indexOfTopLevelItem(item))]);
  }
  remove_->setEnabled(removable);
  const int row = selected.size() == 1 ? list_->indexOfTopLevelItem(selected.front()) : -1;
  up_->setEnabled(row > 0);
  // Of three entries the last is row 2, and 2 + 1 < 3 is false, so Down is off there; a lone entry
  // has both Up and Down off.
  down_->setEnabled(row >= 0 && row + 1 < static_cast<int>(entries_.size()));
}

// The duplicate test is an exact comparison, whereas IsListed ignores case. A duplicate changes
// nothing, neither the order nor the selection.
bool DictionariesPage::InsertEntry(const std::u16string& reference, int position) {
  if (std::find(entries_.begin(), entries_.end(), reference) != entries_.end()) return false;
  // A position equal to the size is valid and means the end; values outside the range are turned
  // into it.
  if (position < 0 || position > static_cast<int>(entries_.size())) {
    position = static_cast<int>(entries_.size());
  }
  entries_.insert(entries_.begin() + position, reference);
  Refresh();
  // The new entry becomes the selected row, so a following LastSelected finds the entry inserted
  // last.
  Select(position);
  return true;
}

void DictionariesPage::Select(int row) {
  // A row outside the list gives a null item, and the selection is left alone.
  if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
    list_->setCurrentItem(item);
    item->setSelected(true);
    list_->scrollToItem(item);
  }
}

int DictionariesPage::LastSelected() const {
  int last = -1;
  for (QTreeWidgetItem* item : list_->selectedItems()) {
    last = std::max(last, list_->indexOfTopLevelItem(item));
  }
  return last;
}

void DictionariesPage::OnLoad() {
  // Must be set before the dialog runs, because the dialog asks IsFileShown which files to offer
  // and the answer depends on this flag.
  new_mode_ = false;
  LONG kinds = kTechnicalDictionaries;
  if (limits_.user_files_editable) kinds |= kUserDictionaries;
  if (limits_.tma_allowed) kinds |= kTmaFiles;
  DictionariesDialog::Use use;
  use.caption = Texts(ui_index_, "Load Dictionaries", "辞書のロード");
  use.kinds = kinds;
  use.offer_new = limits_.user_files_editable;
  DictionariesDialog dialog(this, this, engine_.Get(), preferences_.Get(), use, ui_index_);
  if (dialog.exec() != QDialog::Accepted) return;
  // New files go in before the selected row, or at the top when none is selected. With A and B
  // listed, B selected and X and Y chosen, X lands at 1 and Y at 2, giving A, X, Y, B.
  int position = std::max(LastSelected(), 0);
  bool refused[3] = {false, false, false};  // technical, user, TMA
  const PreferencesAccessor prefs(preferences_.Get());
  // Counted afresh before each reference, so that a run's own additions count.
  const auto add_limited = [&](const std::u16string& reference, int which, int limit,
                               KindTest is, const QString& message) {
    // With a limit of 10, 9 technical dictionaries listed and 3 new ones chosen, the first is
    // inserted, the second raises the alert and the third is skipped silently.
    if (Count(is) < limit) {
      // The position moves on only after a real insertion; a duplicate takes no place, so the next
      // file must not skip one.
      if (InsertEntry(reference, position)) ++position;
    } else if (!refused[which]) {
      refused[which] = true;
      framework::ShowAlertDialog(kMessageAlert, this, ToU16(message), {});
    }
  };
  for (const std::u16string& reference : dialog.chosen_references()) {
    if (prefs.IsTechnicalDictionaryName(reference)) {
      add_limited(reference, 0, limits_.technical, &PreferencesAccessor::IsTechnicalDictionaryName,
                  limits_.technical_message);
    } else if (prefs.IsUserDictionaryName(reference)) {
      add_limited(reference, 1, limits_.user, &PreferencesAccessor::IsUserDictionaryName,
                  limits_.user_message);
    } else if (prefs.IsTMADictionaryName(reference)) {
      add_limited(reference, 2, limits_.tma, &PreferencesAccessor::IsTMADictionaryName,
                  TmaLimitMessage(ui_index_));
    } else if (InsertEntry(reference, position)) {
      ++position;
    }
  }
  list_->scrollToItem(list_->topLevelItem(LastSelected()));
  UpdateControls();
}

void DictionariesPage::OnNew() {
  // In this mode listed files are shown as well, so that their names are seen to be taken;
  // MayChangeFile then refuses to touch them.
  new_mode_ = true;
  DictionariesDialog::Use use;
  use.caption = Texts(ui_index_, "New Dictionaries", "辞書の新規作成");
  use.kinds = kUserDictionaries | (limits_.tma_allowed ? kTmaFiles : 0);
  use.name_entry = true;
  use.single_selection = true;
  use.offer_new = true;
  DictionariesDialog dialog(this, this, engine_.Get(), preferences_.Get(), use, ui_index_);
  if (dialog.exec() != QDialog::Accepted) return;
  // Refers into the dialog, which lives until the end of this function.
  const std::u16string& reference = dialog.new_reference();
  const PreferencesAccessor prefs(preferences_.Get());
  // The file exists either way; beyond the limit it is not listed.
  if (prefs.IsUserDictionaryName(reference) &&
      Count(&PreferencesAccessor::IsUserDictionaryName) >= limits_.user) {
    framework::ShowAlertDialog(kMessageAlert, this, ToU16(limits_.user_message), {});
    return;
  }
  if (prefs.IsTMADictionaryName(reference) &&
      Count(&PreferencesAccessor::IsTMADictionaryName) >= limits_.tma) {
    framework::ShowAlertDialog(kMessageAlert, this, ToU16(TmaLimitMessage(ui_index_)), {});
    return;
  }
  (void)InsertEntry(reference, std::max(LastSelected(), 0));
  UpdateControls();
}

// Does not ask CanRemove again: it relies on UpdateControls having switched the button off for a
// row that must stay.
void DictionariesPage::OnRemove() {
  const int row = LastSelected();
  if (row < 0) return;
  entries_.erase(entries_.begin() + row);
  Refresh();
  // The entry that moved up is selected next. After row 2 of three is removed, min(2, 1) selects
  // row 1.
  if (!entries_.empty()) Select(std::min(row, static_cast<int>(entries_.size()) - 1));
  UpdateControls();
}

void DictionariesPage::OnMove(int by) {
  const int row = LastSelected();
  const int to = row + by;
  // The row is tested by itself because no selection (-1) moved down by 1 would give the valid
  // target 0.
  if (row < 0 || to < 0 || to >= static_cast<int>(entries_.size())) return;
  std::swap(entries_[static_cast<std::size_t>(row)], entries_[static_cast<std::size_t>(to)]);
  Refresh();
  Select(to);
  UpdateControls();
}

void DictionariesPage::OnOk() {
  // All reads of entries_ and all validations come before the first write, so an unexpected
  // failure in the loop leaves the preferences object untouched.
  PreferencesAccessor prefs(preferences_.Get());
  std::vector<std::u16string> sef, pre_edit, post_edit, dictionaries;
  std::vector<std::u16string> tma, user, technical, system;  // the dictionary list by kind
  for (const std::u16string& reference : entries_) {
    try {
      prefs.ValidateDictionary(reference, nullptr);
    } catch (const HresultException&) {
      continue;  // not written
    }
    // Stays null for the three rule-file kinds and for a reference of no known kind; the latter is
    // written nowhere.
    std::vector<std::u16string>* group = nullptr;
    if (prefs.IsSEFDictionaryName(reference)) {
      sef.push_back(reference);
    } else if (prefs.IsPreEditDictionaryName(reference)) {
      pre_edit.push_back(reference);
    } else if (prefs.IsPostEditDictionaryName(reference)) {
      post_edit.push_back(reference);
    } else if (prefs.IsUserDictionaryName(reference)) {
      group = &user;
    } else if (prefs.IsTMADictionaryName(reference)) {
      group = &tma;
    } else if (prefs.IsTechnicalDictionaryName(reference)) {
      group = &technical;
    } else if (prefs.IsSystemDictionaryName(reference)) {
      group = &system;
    }
    if (group) {
      group->push_back(reference);
      // Collected in the page's order as well, which is the order written for the pairs that are
      // not grouped by kind.
      dictionaries.push_back(reference);
    }
  }
  // A page order of system S, technical T, user U is written as U, T, S; within a group the page's
  // order is kept.
  if (WritesByKind(source_, target_)) {
    dictionaries.clear();
    for (const auto* group : {&tma, &user, &technical, &system}) {
      dictionaries.insert(dictionaries.end(), group->begin(), group->end());
    }
  }
  prefs.SetDictionaryList(dictionaries);
  for (const auto& [prefix, use, items] :
       {std::tuple{u"UserSEFFile_", "UseUserSEF", &sef}, std::tuple{u"PreEditFile_", "UsePreEdit", &pre_edit},
        std::tuple{u"PostEditFile_", "UsePostEdit", &post_edit}}) {
    // An empty list is written too, together with the switch "0", so removing the last file of a
    // kind reaches the style.
    prefs.SetNumberedList(prefix, *items);
    prefs.SetPreferenceA(use, items->empty() ? "0" : "1");
  }
  // Comes last: if a setter throws, Guarded shows the alert and the page stays open.
  accept();
}

bool DictionariesPage::IsListed(std::u16string_view reference) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const std::u16string& e) { return EqualsIgnoreCase(e, reference); });
}

// The test is a pointer to a member function, so the same loop counts user, technical or TMA
// entries through one accessor.
int DictionariesPage::Count(KindTest is) const {
  const PreferencesAccessor prefs(preferences_.Get());
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [&](const std::u16string& e) { return (prefs.*is)(e); }));
}

// Load hides what is already listed; New shows everything the dialog asks about.
bool DictionariesPage::IsFileShown(std::u16string_view reference) {
  return new_mode_ || !IsListed(reference);
}

// Fills the reason only when it answers false; on true the caller's text is left as it was.
bool DictionariesPage::MayChangeFile(std::u16string_view reference, std::u16string& reason) {
  if (!IsListed(reference)) return true;
  QString text = Texts(ui_index_, "The dictionary ^0 is already present in the list.",
                       "辞書 ^0 はすでにロードされています。");
  text.replace(QStringLiteral("^0"), Q(reference));
  reason = ToU16(text);
  return false;
}

}  // namespace pellam::styles
