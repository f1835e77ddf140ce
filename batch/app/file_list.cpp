/*
 * Keeps the batch list as two vectors, the records and their tree rows, both indexed by an id that
 * each row also carries as data. Adding appends a record and builds its row. Removing only marks
 * the record and clears the row pointer, so ids held elsewhere stay valid. Edits from the context
 * menu go through one routine that applies a change to the selected records, sets them back to
 * unprocessed and redraws their rows. Changes to the list's content or settings end by calling
 * on_changed, while progress reported through SetState does not.
 */
#include "batch/app/file_list.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include <algorithm>
#include <system_error>

#include "batch/app/vantrel_texts.h"
#include "batch/documents/batch_texts.h"
#include "batch/documents/html_prefs_file.h"
#include "batch/documents/source_kind.h"
#include "batch/documents/vantrel_pref_file.h"
#include "framework/choosers/option_chooser.h"
#include "framework/choosers/translation_engine_suite_owner.h"
#include "framework/engines/translation_engine_locator.h"
#include "framework/styles/style_name_converter.h"
#include "framework/texts/ui_language_names.h"
#include "framework/texts/ui_texts.h"
#include "framework/ui/cascading_engine_chooser_menu.h"
#include "framework/ui/straight_engine_chooser_menu.h"
#include "platform/com/transport/class_registration.h"
#include "platform/fs/file_paths.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;
using namespace vantrel_text;

constexpr int kFirstPairCommand = 5100;

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

std::vector<std::string> LocatorPairs() {
  std::vector<std::string> pairs;
  for (const std::u16string& pair : framework::TranslationEngineLocator().GetLanguagePairs(true)) {
    pairs.push_back(ToUtf8(pair));
  }
  return pairs;
}

// The file's kind by its extension (ASCII letters compared ignoring case):
// the HTML list, the document formats, ".txt"; false for a file the list
// does not take.
bool KindOfFile(const fs::path& path, const KindRules& rules, ListItemKind& kind) {
  // extension() keeps the dot and the case: "a.TXT" gives ".TXT", then "TXT" once the dot is cut.
  // A name such as ".txt" counts as having no extension and is refused.
  std::string ext = path.extension().string();
  if (ext.empty()) return false;
  ext.erase(0, 1);
  switch (ClassifyExtension(ext, rules)) {
    case DocumentKind::kHtml:
      kind = ListItemKind::kHtmlFile;
      return true;
    case DocumentKind::kPdf:
      kind = ListItemKind::kPdf;
      return true;
    case DocumentKind::kWord:
      kind = ListItemKind::kWord;
      return true;
    case DocumentKind::kRtf:
      kind = ListItemKind::kRtf;
      return true;
    case DocumentKind::kExcel:
      kind = ListItemKind::kExcel;
      return true;
    case DocumentKind::kPowerPoint:
      kind = ListItemKind::kPowerPoint;
      return true;
    case DocumentKind::kText:
      // The text class can hold more extensions than this list takes, so only "txt" passes. `kind`
      // is already set when the answer is false, so callers must look at the result first.
      kind = ListItemKind::kTextFile;
      return EqualsIgnoreAsciiCase(ext, "txt");
    default:
      return false;
  }
}

// Spreadsheets keep their pair only when a spreadsheet program is registered.
bool SpreadsheetsRestricted() {
  for (const char16_t* id :
       {u"Excel.Application.10", u"Excel.Application.11", u"Excel.Application.12",
        u"Excel.Application.14", u"Excel.Application.15", u"Excel.Application.16"}) {
    CLSID clsid;
    // One registered version is enough. Only when none of the ids resolves is the list restricted.
    if (SUCCEEDED(CLSIDFromProgID(id, &clsid))) return false;
  }
  return true;
}

QString SizeText(unsigned long long size) {
  return QString::fromStdU16String(
      framework::FormatUiText(Text(kSize).toStdU16String(), ToUtf16(std::to_string(size))));
}

bool IsTextRow(ListItemKind kind) {
  return kind == ListItemKind::kDroppedText || kind == ListItemKind::kDroppedHtml;
}

}  // namespace

// What every row added in one call shares, read once.
struct FileList::Settings {
  KindRules rules;  // the HTML list only: the list knows no SGML files
  OutputFormatChoice output = OutputFormatChoice::kSameFormat;
  bool start = false;

  static Settings Read(bool with_extensions) {
    Settings s;
    // Dropped text has no extension to classify, so AddText skips this read.
    if (with_extensions) s.rules.html = HtmlPrefsFile().ReadExtensionLists(false).html;
    VantrelPrefFile prefs;
    DWORD format = 0;
    // The number is cast to the enumeration and later used as an index into OutputLabel's four
    // labels, so 4 or more must not get through. Such a value, like a missing one, leaves the same
    // format as the choice.
    if (prefs.ReadDWORD(vantrel_pref::kOutputFileFormat, format) && format <= 3) {
      s.output = static_cast<OutputFormatChoice>(format);
    }
    s.start = prefs.ReadBool(vantrel_pref::kStartTranslationInList, false);
    return s;
  }
};

FileList::FileList(framework::TranslationEngineSuiteOwner& engines, Sources sources,
                   QWidget* parent)
    : QTreeWidget(parent), engines_(engines), sources_(std::move(sources)) {
  // A caller can supply its own sources of pairs and styles. Empty ones get the installed engines'
  // data, so later code calls both without checking.
  if (!sources_.pairs) sources_.pairs = LocatorPairs;
  if (!sources_.styles) sources_.styles = framework::OptionChooser::StoredStyles;
  setColumnCount(kColumns);
  setHeaderLabels({Text(kColumnFileName), Text(kColumnEngine), Text(kColumnStyle),
                   Text(kColumnOutput), Text(kColumnStatus), Text(kColumnSize)});
  const int widths[kColumns] = {160, 120, 120, 80, 80, 100};
  for (int c = 0; c < kColumns; ++c) setColumnWidth(c, widths[c]);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  header()->setStretchLastSection(false);
}

std::string FileList::CurrentDirection() {
  return engines_.GetCurrentLanguagePair();
}

std::string FileList::CurrentStyle(const std::string& pair) {
  return engines_.GetCurrentStyleDisplayName(pair);
}

// NewRecord must have run for this id, because rows_ is sized after records_: the third record has
// id 2 and makes rows_ three long. The row is not in the tree yet. The caller adds it, and the
// tree then owns it.
QTreeWidgetItem* FileList::MakeRow(int id, const QString& name, const QString& size) {
  auto* row = new QTreeWidgetItem;
  row->setText(kName, name);
  row->setText(kSize, size);
  // The id travels with the row, since a row's position shifts when one above it is removed.
  row->setData(kName, Qt::UserRole, id);
  rows_.resize(records_.size(), nullptr);
  rows_[static_cast<std::size_t>(id)] = row;
  return row;
}

int FileList::NewRecord(ListItemRecord record) {
  records_.push_back(std::move(record));
  return static_cast<int>(records_.size() - 1);
}

void FileList::ShowSettings(int id) {
  QTreeWidgetItem* row = RowOf(id);
  // A removed row has nothing to redraw.
  if (!row) return;
  const ListItemRecord& r = record(id);
  row->setText(kDirection,
               QString::fromStdU16String(framework::DirectionDisplayName(ToUtf16(r.direction))));
  row->setText(kStyle, Q(r.style));
  row->setText(kOutput, OutputLabel(r.output, IsTextRow(r.kind)));
  row->setText(kStatus, StateText(r.state));
}

// Files of a kind the list does not take are skipped silently, so fewer ids than paths can come
// back. The display texts are worked out once for the whole call, because they are the same for
// nearly each row. A row whose settings had to differ is redrawn from its record.
std::vector<int> FileList::AddFiles(const std::vector<fs::path>& paths, const std::string& pair,
                                    const std::string& style) {
  const Settings settings = Settings::Read(true);
  const QString direction_name =
      QString::fromStdU16String(framework::DirectionDisplayName(ToUtf16(pair)));
  const QString style_name = Q(style);
  const QString output_name = OutputLabel(settings.output, false);
  const QString state_name = StateText(ListItemState::kUnprocessed);
  int restricted = -1;  // looked up at the first spreadsheet
  std::vector<int> ids;
  QList<QTreeWidgetItem*> rows;
  for (const fs::path& path : paths) {
    ListItemKind kind;
    if (!KindOfFile(path, settings.rules, kind)) continue;
    ListItemRecord r{pair,           style, path.string(), {}, kind, ListItemState::kUnprocessed,
                     settings.output};
    if (kind == ListItemKind::kExcel) {
      if (restricted < 0) restricted = SpreadsheetsRestricted() ? 1 : 0;
      // Without a spreadsheet program only the two pairs between English and Japanese are allowed.
      // With another pair the spreadsheet is still added, but with the fallback pair and no style.
      if (!IsDirectionAllowed(restricted == 1, pair)) {
        r.direction = std::string(framework::TranslationEngineSuiteOwner::kFallbackLanguagePair);
        r.style.clear();
      }
    }
    std::error_code error;
    // A file whose size cannot be read is still listed, with size 0.
    const auto size = fs::file_size(path, error);
    // Must be worked out before the record is moved into the list, after which r.direction can no
    // longer be relied on.
    const bool own_settings = r.direction != pair;
    const int id = NewRecord(std::move(r));
    QTreeWidgetItem* row =
        MakeRow(id, QString::fromStdString(path.filename().string()), SizeText(error ? 0 : size));
    row->setText(kDirection, direction_name);
    row->setText(kStyle, style_name);
    row->setText(kOutput, output_name);
    row->setText(kStatus, state_name);
    rows.push_back(row);
    ids.push_back(id);
    if (own_settings) ShowSettings(id);
  }
  // With nothing taken, neither on_changed nor a start request goes out.
  if (rows.isEmpty()) return ids;
  // Adding the rows in one call spares the view an update for each file of a large folder.
  addTopLevelItems(rows);
  scrollToItem(rows.back());
  Changed();
  // Comes after Changed, so the owner already knows the new rows when it is asked to start.
  if (settings.start && on_start_requested) on_start_requested();
  return ids;
}

int FileList::AddText(const std::string& text, std::u16string wide_text, const std::string& pair,
                      const std::string& style, std::string_view format) {
  const Settings settings = Settings::Read(false);
  // Any format other than "html" is treated as plain text.
  const bool page = format == "html";
  // Pages, and text without a wide form, are measured in bytes, other text in UTF-16 units. It is
  // computed here because wide_text is moved away in the next step.
  const unsigned long long size = page || wide_text.empty() ? text.size() : wide_text.size();
  const int id = NewRecord({pair, style, text, std::move(wide_text),
                            page ? ListItemKind::kDroppedHtml : ListItemKind::kDroppedText,
                            ListItemState::kUnprocessed, settings.output});
  QTreeWidgetItem* row = MakeRow(id, Text(kDropText), SizeText(size));
  addTopLevelItem(row);
  ShowSettings(id);
  scrollToItem(row);
  Changed();
  if (settings.start && on_start_requested) on_start_requested();
  return id;
}

// Gives the ids in the order shown on the screen. The result is a copy, so callers can delete rows
// while they go through it.
std::vector<int> FileList::RowIds(bool selected_only) const {
  std::vector<int> ids;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = topLevelItem(i);
    if (selected_only && !row->isSelected()) continue;
    ids.push_back(row->data(kName, Qt::UserRole).toInt());
  }
  return ids;
}

QTreeWidgetItem* FileList::RowOf(int id) const {
  // Covers ids out of range. For a removed row the stored pointer is already null, so callers
  // check one result for both cases.
  if (id < 0 || static_cast<std::size_t>(id) >= rows_.size()) return nullptr;
  return rows_[static_cast<std::size_t>(id)];
}

void FileList::SetState(int id, ListItemState state) {
  if (id < 0 || static_cast<std::size_t>(id) >= records_.size()) return;
  // The record takes the state even when its row was removed, so a run can still report on it. The
  // row is touched only if it exists.
  records_[static_cast<std::size_t>(id)].state = state;
  if (QTreeWidgetItem* row = RowOf(id)) {
    row->setText(kStatus, StateText(state));
    if (state == ListItemState::kTranslating) scrollToItem(row);
  }
}

// Tells whether the selection may be edited, and which pair it shares. It may not when nothing is
// selected or when a row is waiting or being translated, and `pair` is then left untouched. Rows
// with different pairs give true with an empty pair.
bool FileList::InspectSelection(std::string* pair) const {
  const std::vector<int> ids = RowIds(true);
  if (ids.empty()) return false;
  std::string common = record(ids.front()).direction;
  for (int id : ids) {
    const ListItemRecord& r = record(id);
    if (r.state == ListItemState::kWaiting || r.state == ListItemState::kTranslating) return false;
    // Once emptied it stays empty: the pairs A, B, A end as "", although the last equals the
    // first.
    if (r.direction != common) common.clear();
  }
  if (pair) *pair = common;
  return true;
}

void FileList::ChangeDirectionOfSelection(const std::string& pair) {
  // Styles belong to a pair, so the old style cannot stay. The new pair's current one replaces it.
  const std::string style = CurrentStyle(pair);
  int restricted = -1;  // looked up at the first spreadsheet
  ChangeSelection([&](ListItemRecord& r) {
    if (r.kind == ListItemKind::kExcel) {
      if (restricted < 0) restricted = SpreadsheetsRestricted() ? 1 : 0;
      // A spreadsheet that may not take this pair keeps its settings and state, while the other
      // selected rows change.
      if (!IsDirectionAllowed(restricted == 1, pair)) return false;
    }
    r.direction = pair;
    r.style = style;
    return true;
  });
}

void FileList::ChangeStyleOfSelection(const std::string& style) {
  ChangeSelection([&](ListItemRecord& r) {
    r.style = style;
    return true;
  });
}

void FileList::ChangeOutputOfSelection(OutputFormatChoice output) {
  ChangeSelection([&](ListItemRecord& r) {
    r.output = output;
    return true;
  });
}

// `change` edits a record and returns false to leave its row alone. An accepted change sets the
// row back to unprocessed, as an earlier result no longer fits the settings. Row states are not
// checked here, so callers should first have a true answer from InspectSelection.
void FileList::ChangeSelection(const std::function<bool(ListItemRecord&)>& change) {
  for (int id : RowIds(true)) {
    ListItemRecord& r = records_[static_cast<std::size_t>(id)];
    if (!change(r)) continue;
    r.state = ListItemState::kUnprocessed;
    ShowSettings(id);
  }
  Changed();
}

void FileList::RemoveSelected() {
  for (int id : RowIds(true)) {
    // The record is marked and not erased, because erasing would shift the ids behind it. Deleting
    // the item takes it out of the tree, and the cleared pointer makes RowOf answer null from then
    // on.
    records_[static_cast<std::size_t>(id)].removed = true;
    delete rows_[static_cast<std::size_t>(id)];
    rows_[static_cast<std::size_t>(id)] = nullptr;
  }
  Changed();
}

// Run when the stored styles may have changed. A row whose style is still offered keeps its style
// and state. Otherwise it takes the first style of its pair and becomes unprocessed.
void FileList::RefreshStyles() {
  const framework::StyleNameConverter names;
  for (int id : RowIds(false)) {
    ListItemRecord& r = records_[static_cast<std::size_t>(id)];
    std::vector<std::string> styles;
    try {
      styles = sources_.styles(r.direction);
    } catch (...) {
      continue;  // the pair's styles cannot be read: the row keeps its own
    }
    // Also guards the use of styles.front() below. A pair without styles leaves the row as it was.
    if (styles.empty()) continue;
    bool offered = false;
    // The record holds a display name while the source returns ids, so each id is converted before
    // comparing.
    for (const std::string& style : styles)
      offered = offered || names.GetStyleName(r.direction, style) == r.style;
    if (offered) continue;
    r.style = names.GetStyleName(r.direction, styles.front());
    r.state = ListItemState::kUnprocessed;
    ShowSettings(id);
  }
  Changed();
}

void FileList::Changed() {
  if (on_changed) on_changed();
}

// Rebuilds the menu for the current selection. The entries are made even when the selection cannot
// be edited, and `usable` then disables them. The pair and style sources may throw, which costs
// only their own submenu its entries.
void FileList::FillSelectionMenu(QMenu& menu) {
  menu.clear();
  std::string common;
  const bool usable = InspectSelection(&common);

  std::vector<std::string> pairs;
  try {
    pairs = sources_.pairs();
  } catch (...) {
    // No locator: the placeholder stays.
  }
  std::vector<framework::PairCommand> commands;
  QMenu* directions;
  // Up to two pairs are listed directly, more go into nested menus. Both kinds fill `commands`
  // with the id and pair of each entry.
  if (pairs.size() > 2) {
    auto* cascading = new framework::CascadingEngineChooserMenu(Text(kMenuDirection), &menu);
    cascading->AddPairItems(pairs, common, kFirstPairCommand, commands);
    directions = cascading;
  } else {
    auto* straight = new framework::StraightEngineChooserMenu(Text(kMenuDirection), &menu);
    straight->AddPairItems(pairs, common, kFirstPairCommand, commands);
    directions = straight;
  }
  if (pairs.empty()) directions->addAction(Text(kFirstEngine))->setEnabled(false);
  // `commands` is captured by value because it is a local and the choice is made after this method
  // has returned. The chosen action's data is matched with the ids to find its pair.
  QObject::connect(directions, &QMenu::triggered, this, [this, commands](QAction* action) {
    for (const framework::PairCommand& command : commands) {
      if (command.id == action->data().toInt()) ChangeDirectionOfSelection(command.pair);
    }
  });
  menu.addMenu(directions)->setEnabled(usable);

  QMenu* styles = menu.addMenu(Text(kMenuStyle));
  std::vector<std::string> ids;
  // Stays empty for mixed pairs and for a selection that cannot be edited. No style could fit
  // then, so none is looked up and the submenu is disabled.
  if (!common.empty()) {
    try {
      ids = sources_.styles(common);
    } catch (...) {
      // No styles: the placeholder stays.
    }
  }
  const framework::StyleNameConverter names;
  for (const std::string& id : ids) {
    const std::string name = names.GetStyleName(common, id);
    QAction* action = styles->addAction(Q(name));
    QObject::connect(action, &QAction::triggered, this,
                     [this, name] { ChangeStyleOfSelection(name); });
  }
  if (ids.empty()) styles->addAction(Text(kFirstStyle))->setEnabled(false);
  styles->menuAction()->setEnabled(usable && !common.empty());

  QMenu* outputs = menu.addMenu(Text(kMenuOutput));
  // Offers three of the four output choices. The fourth has a label in OutputLabel but can only
  // come from the stored preference here.
  const struct {
    int text;
    OutputFormatChoice output;
  } kOutputs[] = {{kMenuOutputSame, OutputFormatChoice::kSameFormat},
                  {kMenuOutputText, OutputFormatChoice::kText},
                  {kMenuOutputWorkspace, OutputFormatChoice::kWorkspace}};
  for (const auto& row : kOutputs) {
    // Copied for the lambda, which outlives both the loop and the table.
    const OutputFormatChoice output = row.output;
    QObject::connect(outputs->addAction(Text(row.text)), &QAction::triggered, this,
                     [this, output] { ChangeOutputOfSelection(output); });
  }
  outputs->menuAction()->setEnabled(usable);
  menu.addSeparator();
  QAction* remove = menu.addAction(Text(kMenuRemove));
  QObject::connect(remove, &QAction::triggered, this, [this] { RemoveSelected(); });
  remove->setEnabled(usable);
}

void FileList::contextMenuEvent(QContextMenuEvent* event) {
  // Nothing opens over an empty selection or one with a row in work.
  if (!InspectSelection(nullptr)) return;
  QPoint at = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard && currentItem()) {
    // From the keyboard the menu opens at the focused row.
    at = viewport()->mapToGlobal(visualItemRect(currentItem()).bottomLeft());
  }
  QMenu menu(this);
  FillSelectionMenu(menu);
  // Blocks until the menu closes. The chosen entry's handler runs before it returns, while the
  // menu on the stack still exists.
  menu.exec(at);
}

QString FileList::StateText(ListItemState state) {
  // Indexed by the state's number, so the order must follow ListItemState, and a new state needs
  // its entry here.
  static const BatchTextId kIds[] = {BatchTextId::kStateUnprocessed, BatchTextId::kStateWaiting,
                                     BatchTextId::kStateTranslating, BatchTextId::kStateTranslated,
                                     BatchTextId::kStateCanceled,    BatchTextId::kStateFailed};
  return QString::fromStdU16String(BatchText(kIds[static_cast<int>(state)]));
}

QString FileList::OutputLabel(OutputFormatChoice output, bool text_row) {
  // Dropped text has no file format to keep, so the same format is labelled as text. Only the
  // label changes, the record keeps its choice.
  if (text_row && output == OutputFormatChoice::kSameFormat) output = OutputFormatChoice::kText;
  static const int kIds[] = {kOutputSame, kOutputText, kOutputWorkspace, kOutputTmx};
  return Text(kIds[static_cast<int>(output)]);
}

PathKind FileList::ClassifyPath(const fs::path& path) {
  std::error_code error;
  // The disk is asked before the text is looked at, so an existing file wins whatever its name.
  // status() follows links, so a link to a folder counts as a folder.
  const fs::file_status status = fs::status(path, error);
  if (!error && fs::exists(status))
    return fs::is_directory(status) ? PathKind::kFolder : PathKind::kFile;
  const std::string text = path.string();
  if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0) return PathKind::kUrl;
  return PathKind::kOther;
}

std::vector<std::u16string> FileList::SplitPathList(std::u16string_view text) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  // Empty parts are dropped: "a||b" gives "a" at 0, nothing at 2 and "b" at 3. A missing bar
  // counts as one at the end, and start then moves past the size, which ends the loop even for
  // empty text.
  while (start <= text.size()) {
    const std::size_t bar = std::min(text.find(u'|', start), text.size());
    if (bar > start) parts.emplace_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  return parts;
}

std::vector<fs::path> FileList::FilesOfFolder(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  // Folders that deny access are skipped. Another error ends the walk, and the files found so far
  // are still returned.
  for (fs::recursive_directory_iterator
           it(folder, fs::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    // is_regular_file follows links, so links to files need the second test to be left out.
    if (it->is_regular_file(error) && !it->is_symlink(error)) files.push_back(it->path());
  }
  // The walk's order is not defined, so sorting gives the same list each time.
  std::sort(files.begin(), files.end());
  return files;
}

fs::path FileList::DiskPath(std::u16string_view name) {
  return ResolvePathIgnoringCase(NativePath(name));
}

bool FileList::IsDirectionAllowed(bool restricted, std::string_view pair) {
  // Without the restriction any pair passes. With it the names must match exactly.
  return !restricted || pair == "English to Japanese" || pair == "Japanese to English";
}

}  // namespace pellam::batch
