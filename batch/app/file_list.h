// FileList: the main window's list of items to translate. Each row is a
// file, a dropped text or a downloaded page, with its own language pair,
// style (display name) and output format, a kind and a state. Rows are
// added with the current pair and style; the context menu (and the main
// window's Edit menu, filled the same way) changes the pair, style or output
// format of the selected rows or removes them.
//
// A row's id is the index of its record. Records are never dropped while the
// list lives, so an id stays valid for a queued job even when its row is
// removed (the job's marks then go nowhere).
//
// Threading: the user-interface thread. Not guaranteed: that the files of
// file rows still exist when they are queued.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QTreeWidget>

#include "batch/documents/document_kind.h"

class QMenu;

namespace pellam::framework {
class TranslationEngineSuiteOwner;
}

namespace pellam::batch {

// The list's own numbering of sources (not DocumentKind).
enum class ListItemKind : int {
  kTextFile = 0,
  kHtmlFile = 1,
  kPdf = 2,
  kWord = 3,
  kRtf = 4,
  kExcel = 5,
  kPowerPoint = 6,
  kDroppedText = 8,
  kDroppedHtml = 9,
};

enum class ListItemState : int {
  kUnprocessed = 0,
  kWaiting = 1,
  kTranslating = 2,
  kTranslated = 3,
  kCanceled = 4,
  kFailed = 5,
};

// What ClassifyPath finds.
enum class PathKind : int { kFile = 1, kFolder = 2, kOther = 4, kUrl = 8 };

struct ListItemRecord {
  std::string direction;     // the pair, "English to Japanese"
  std::string style;         // the style's display name
  std::string source;        // a file row's path; a text row's text (UTF-8)
  std::u16string wide_text;  // a text row's text when it came as UTF-16
  ListItemKind kind = ListItemKind::kTextFile;
  ListItemState state = ListItemState::kUnprocessed;
  OutputFormatChoice output = OutputFormatChoice::kSameFormat;
  bool removed = false;  // its row was removed from the list
};

class FileList : public QTreeWidget {
 public:
  enum Column { kName, kDirection, kStyle, kOutput, kStatus, kSize, kColumns };

  // Where the menus' choices come from; may throw (the menu then offers none).
  struct Sources {
    std::function<std::vector<std::string>()> pairs;  // the pairs offered, in order
    std::function<std::vector<std::string>(std::string_view pair)> styles;  // style ids
  };

  // `engines` gives the current pair and style and must outlive the list.
  // Empty sources take the engine locator's pairs and the style store's styles.
  FileList(framework::TranslationEngineSuiteOwner& engines, Sources sources,
           QWidget* parent = nullptr);

  // Called after rows were added or removed or their settings changed.
  std::function<void()> on_changed;
  // Called after adding when the preference asks to translate at once.
  std::function<void()> on_start_requested;

  // One row per file of a kind the list takes (others are skipped), with
  // `pair` and the style's display name; the settings of the preferences are
  // read once for all. Returns the new rows' ids.
  std::vector<int> AddFiles(const std::vector<std::filesystem::path>& paths,
                            const std::string& pair, const std::string& style);
  // One text row; `format` "html" makes it a page, anything else plain text.
  // `text` is UTF-8; `wide_text`, when not empty, is what is translated.
  int AddText(const std::string& text, std::u16string wide_text, const std::string& pair,
              const std::string& style, std::string_view format);

  std::string CurrentDirection();
  // The current style's display name for `pair`.
  std::string CurrentStyle(const std::string& pair);

  std::size_t record_count() const { return records_.size(); }
  const ListItemRecord& record(int id) const { return records_.at(static_cast<std::size_t>(id)); }
  // The ids of the rows in list order, all or the selected ones.
  std::vector<int> RowIds(bool selected_only) const;
  // The row of an id; null when removed or unknown.
  QTreeWidgetItem* RowOf(int id) const;
  void SetState(int id, ListItemState state);
  bool HasItems() const { return topLevelItemCount() > 0; }
  void DeselectAll() { clearSelection(); }

  // True when rows are selected and none waits or is translated; `pair` then
  // holds their common pair, or is empty when they differ.
  bool InspectSelection(std::string* pair) const;
  void ChangeDirectionOfSelection(const std::string& pair);
  void ChangeStyleOfSelection(const std::string& style);
  void ChangeOutputOfSelection(OutputFormatChoice output);
  void RemoveSelected();
  // After the stored styles changed: a row whose style its pair no longer
  // offers takes the pair's first style and waits to be run again.
  void RefreshStyles();

  // Fills `menu` with the selection's direction, style and output submenus
  // and the remove entry; everything disabled when InspectSelection fails.
  void FillSelectionMenu(QMenu& menu);

  static QString StateText(ListItemState state);
  // A text row shows the text label for "same format".
  static QString OutputLabel(OutputFormatChoice output, bool text_row);
  static PathKind ClassifyPath(const std::filesystem::path& path);
  // The non-empty parts between "|".
  static std::vector<std::u16string> SplitPathList(std::u16string_view text);
  // The files of `folder` and its subfolders in name order; links are not
  // followed, unreadable subfolders skipped.
  static std::vector<std::filesystem::path> FilesOfFolder(const std::filesystem::path& folder);
  // A name as a caller wrote it, on disk: Windows-style separators become the
  // platform's and each part takes the case it has on disk.
  static std::filesystem::path DiskPath(std::u16string_view name);
  // Whether a pair is allowed for a row whose source needs the restricted
  // pairs (spreadsheets without a spreadsheet program): only English to
  // Japanese and Japanese to English.
  static bool IsDirectionAllowed(bool restricted, std::string_view pair);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Settings;
  // The row of a new record, not yet inserted.
  QTreeWidgetItem* MakeRow(int id, const QString& name, const QString& size);
  int NewRecord(ListItemRecord record);
  void ShowSettings(int id);
  // Applies `change` to every selected row; a changed row (true) waits to
  // be run again, a refusing one (false) stays as it was.
  void ChangeSelection(const std::function<bool(ListItemRecord&)>& change);
  void Changed();

  framework::TranslationEngineSuiteOwner& engines_;
  Sources sources_;
  std::vector<ListItemRecord> records_;
  std::vector<QTreeWidgetItem*> rows_;  // by id; null once removed
};

}  // namespace pellam::batch
