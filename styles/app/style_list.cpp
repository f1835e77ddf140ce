/*
 * Shows a pair's styles as a sorted tree list and remembers its columns and sort key in the
 * settings. The constructor reads the settings and then builds the columns from them; the
 * destructor writes them back. SetStyles fills the rows, each holding a pointer to its style's
 * data, and Sort and the selection methods work through that pointer. columns_ includes hidden
 * columns while the widget has just the visible ones, so the code translates between the two
 * numberings.
 */
#include "styles/app/style_list.h"

#include <algorithm>

#include <QHeaderView>
#include <QResizeEvent>

#include "framework/styles/style_name_converter.h"
#include "framework/styles/style_store.h"
#include "styles/app/style_model.h"

namespace pellam::styles {
namespace {

constexpr char kOptionName[] = "OptionName";
constexpr int kDataRole = Qt::UserRole;

// Builds numbered setting names: "ColumnName_" with 2 gives "ColumnName_2".
std::string Indexed(std::string_view prefix, std::size_t index) {
  return std::string(prefix) + std::to_string(index);
}

// Takes UTF-8, unlike the Q in qt_text.h, which takes UTF-16.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Undoes the cast made in SetStyles: the pointer is stored as void* and must be read back as
// exactly that type. Gives null for a null item.
PreferencesData* DataOf(const QTreeWidgetItem* item) {
  return item ? static_cast<PreferencesData*>(item->data(0, kDataRole).value<void*>()) : nullptr;
}

// Ascending order of two styles under a column key.
bool Before(const PreferencesData* a, const PreferencesData* b, std::string_view key) {
  if (!a || !b) return false;
  // The two time keys compare the stored times themselves; other keys compare the field's text.
  if (key == "PreferencesCreateDTM") return a->created() < b->created();
  if (key == "PreferencesLastSaveDTM") return a->last_saved() < b->last_saved();
  // An empty sort key means sorting by name. The text order goes byte by byte, so "Style10" comes
  // before "Style2".
  const std::string_view field = key.empty() ? std::string_view(kOptionName) : key;
  // std::string compares as unsigned bytes, a prefix first.
  return a->FieldText(field) < b->FieldText(field);
}

}  // namespace

StyleList::StyleList(QWidget* parent, RegistryInterface* settings, int ui_index)
    : QTreeWidget(parent), settings_(settings), ui_index_(ui_index) {
  setObjectName(QStringLiteral("styleList"));
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAllColumnsShowFocus(true);
  header()->setSectionsClickable(false);
  header()->setStretchLastSection(false);
  ReadSettings();
  RebuildColumns();
}

// Column widths can still be read here, because the QTreeWidget base is destroyed after this body.
// The settings object has to outlive the list.
StyleList::~StyleList() {
  WriteSettings();
}

// An entry without a name is skipped and the rest move up: of three entries with the second
// unnamed, two columns remain, and WriteSettings later numbers them 0 and 1. If none is left, or
// there are no settings, a single visible name column 200 wide is used.
void StyleList::ReadSettings() {
  DWORD count = 0;
  if (settings_ && settings_->ReadDWORD("ColumnInfoCount", count)) {
    for (DWORD n = 0; n < count; ++n) {
      Column column;
      if (!settings_->GetString(Indexed("ColumnName_", n), column.key)) continue;
      DWORD value = 1;
      if (settings_->ReadDWORD(Indexed("ColumnVisible_", n), value)) column.visible = value != 0;
      value = 200;
      if (settings_->ReadDWORD(Indexed("ColumnWidth_", n), value)) {
        // Keeps the low 16 bits, so a stored 0x100C8 is read as 200.
        column.width = static_cast<int>(value & 0xFFFF);
      }
      columns_.push_back(std::move(column));
    }
  }
  if (columns_.empty()) columns_.push_back({kOptionName, true, 200});
  if (settings_) (void)settings_->GetString("Sort", sort_key_);
}

void StyleList::WriteSettings() {
  if (!settings_) return;
  (void)settings_->SetDWORD("ColumnInfoCount", static_cast<DWORD>(columns_.size()));
  int shown = 0;
  for (std::size_t n = 0; n < columns_.size(); ++n) {
    const Column& column = columns_[n];
    (void)settings_->SetString(Indexed("ColumnName_", n), column.key);
    (void)settings_->SetDWORD(Indexed("ColumnVisible_", n), column.visible ? 1 : 0);
    // The widget counts visible columns only. With the middle one of three hidden, the third has
    // widget index 1, so shown advances on visible columns alone. A hidden column keeps the width
    // it was read with.
    const int width = column.visible ? columnWidth(shown++) : column.width;
    (void)settings_->SetDWORD(Indexed("ColumnWidth_", n), static_cast<DWORD>(width));
  }
  (void)settings_->SetString("Sort", sort_key_);
}

// Clears the rows as well, so SetStyles has to run after it. The column count is set before the
// widths, which need existing columns to apply to.
void StyleList::RebuildColumns() {
  clear();
  QStringList titles;
  std::vector<int> widths;
  for (const Column& column : columns_) {
    if (!column.visible) continue;
    titles << (column.key == kOptionName
                   ? (ui_index_ == 0 ? QStringLiteral("Name") : QStringLiteral("翻訳スタイル"))
                   : QString());
    widths.push_back(column.width & 0xFFFF);
  }
  setColumnCount(static_cast<int>(titles.size()));
  setHeaderLabels(titles);
  for (std::size_t i = 0; i < widths.size(); ++i) setColumnWidth(static_cast<int>(i), widths[i]);
}

// Replaces all rows. Column 0 gets the style's display name; the visible columns after it get
// their field's text, with sub counting widget positions, so a hidden column leaves no gap.
void StyleList::SetStyles(std::string_view pair, const EnginePrefsMap& styles) {
  clear();
  const framework::StyleNameConverter names;
  for (std::size_t i = 0; i < styles.count(); ++i) {
    PreferencesData* data = styles.DataAt(i);
    auto* item = new QTreeWidgetItem;
    item->setText(0, Q(names.GetStyleName(pair, data->id())));
    // The item stores a bare pointer and owns nothing, so the data must stay alive as long as the
    // rows do.
    item->setData(0, kDataRole, QVariant::fromValue(static_cast<void*>(data)));
    int sub = 1;
    for (std::size_t c = 1; c < columns_.size(); ++c) {
      if (!columns_[c].visible) continue;
      item->setText(sub++, Q(data->FieldText(columns_[c].key)));
    }
    addTopLevelItem(item);
  }
  // Sorting comes before the selection, so the first style in sorted order is selected, and taking
  // items out to sort cannot disturb it. An empty map leaves nothing selected.
  Sort();
  if (QTreeWidgetItem* first = topLevelItem(0)) {
    setCurrentItem(first);
    first->setSelected(true);
  }
}

// Takes all items out of the tree, sorts the pointers and adds them back. While they are out, the
// local vector is all that refers to them.
void StyleList::Sort() {
  std::vector<QTreeWidgetItem*> items;
  while (topLevelItemCount() > 0) items.push_back(takeTopLevelItem(0));
  // A stable sort keeps styles with equal keys in the order in which they were listed.
  std::stable_sort(items.begin(), items.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return Before(DataOf(a), DataOf(b), sort_key_);
  });
  for (QTreeWidgetItem* item : items) addTopLevelItem(item);
}

// The pointer still belongs to the styles given to SetStyles; null means that nothing is selected.
PreferencesData* StyleList::SelectedStyle() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? nullptr : DataOf(selected.front());
}

// Selects the first row whose id compares equal through CompareStyleIds. If none does, it returns
// false and the selection stays as it was.
bool StyleList::SelectStyle(std::string_view id) {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = topLevelItem(i);
    const PreferencesData* data = DataOf(item);
    if (!data || framework::CompareStyleIds(data->id(), id) != 0) continue;
    scrollToItem(item);
    setCurrentItem(item);
    item->setSelected(true);
    return true;
  }
  return false;
}

// Stretches the first column over the whole viewport, overriding the width from the settings;
// further columns are reached by scrolling. WriteSettings then saves this stretched width.
void StyleList::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  if (event->size().width() > 0 && columnCount() > 0) {
    setColumnWidth(0, viewport()->width());
  }
}

}  // namespace pellam::styles
