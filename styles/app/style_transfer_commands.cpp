/*
 * Runs the export and import of a style and answers what the transfer asks on the way. Export and
 * Import prepare a copy of the preferences and pass *this to a StyleExporter or StyleImporter,
 * which reaches the choosers, the clash question, the alerts and the dictionary names through the
 * StyleTransferOwner overrides. Window is held by reference and must outlive this object. The
 * older-version commands stand apart: they depend on two flags set in the constructor and on the
 * run hook.
 */
#include "styles/app/style_transfer_commands.h"

#include <QFileDialog>

#include "framework/ui/alert_dialog.h"
#include "platform/text/utf.h"
#include "styles/app/overwrite_or_new_dialog.h"
#include "styles/app/qt_text.h"
#include "styles/app/style_template.h"
#include "styles/app/user_data_kinds.h"
#include "styles/transfer/style_exporter.h"
#include "styles/transfer/style_importer.h"

namespace pellam::styles {
namespace {

std::optional<std::filesystem::path> RunChooser(QFileDialog& chooser) {
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  // An accepted dialog with no file selected is treated like a cancelled one, so front() is not
  // called on an empty list.
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return std::filesystem::path(chooser.selectedFiles().front().toStdString());
}

}  // namespace

StyleTransferCommands::StyleTransferCommands(Window& window, int ui_index, OlderVersionHooks hooks)
    : window_(window), ui_index_(ui_index), hooks_(std::move(hooks)) {
  // Read once, as the window is built.
  has_version3_ = hooks_.has_version3_styles && hooks_.has_version3_styles();
  // Calling an empty std::function throws, so each probe is tested first; with default hooks both
  // flags stay false.
  has_version4_ = hooks_.has_version4_styles && hooks_.has_version4_styles();
}

QString StyleTransferCommands::Filter(std::string_view extension) const {
  // Both spellings are offered, for file systems where case matters: "HNXEJ" gives "Export Style
  // File (*.HNXEJ *.hnxej)".
  const QString pattern = QString::fromStdString("*." + std::string(extension));
  return QString::fromUtf8(ui_index_ == 0 ? "Export Style File (%1 %2)"
                                          : "翻訳スタイルエクスポートファイル (%1 %2)")
      .arg(pattern, pattern.toLower());
}

void StyleTransferCommands::Export() {
  const std::optional<std::string> id = window_.SelectedStyleId();
  if (!id) return;
  try {
    // The export works on a copy, never on the live object.
    const ComPtr<IDispatch> copy = ClonePreferences(window_.StylePreferences(*id));
    // Null covers both a style without preferences and an object that cannot be cloned.
    if (!copy) return;
    StyleExporter exporter(window_.TransferEngine().Get(), window_.TransferPair(), *id, copy.Get(),
                           *this);
    (void)exporter.Export();
  } catch (...) {
    // No engine or no copy: the command ends without a message.
  }
}

void StyleTransferCommands::Import() {
  try {
    StyleImporter importer(window_.TransferEngine().Get(), window_.TransferPair(), *this);
    // The empty id asks the window for the pair's default style. Its clone is the working object
    // of the whole import: the file is read into it, and it is what the window stores at the end.
    const ComPtr<IDispatch> base = ClonePreferences(window_.StylePreferences(""));
    if (!base) return;
    std::u16string read_name;
    if (!importer.OpenStyleFile(base.Get(), read_name)) return;
    // The name is asked before ImportFiles runs, so cancelling the prompt leaves no imported files
    // behind.
    const std::optional<std::string> name = window_.AskImportedStyleName(ToUtf8(read_name));
    if (!name) return;
    if (!importer.ImportFiles(base.Get())) return;
    // Storing comes last, so a style is not added when its files could not be brought in.
    window_.StoreImportedStyle(*name, base.Get());
  } catch (...) {
    // The command ends; what the importer could not do was shown.
  }
}

bool StyleTransferCommands::IsOlderVersionCommandEnabled(int command) const {
  // Without a run hook there is nothing to carry out, so the commands are off whatever the flags
  // say.
  if (!hooks_.run) return false;
  switch (command) {
    case kImportVersion3Styles:
    case kImportVersion3UserData:
      return has_version3_;
    case kImportVersion4Styles:
    case kImportVersion4Folder:
    case kImportVersion4UserData:
      return has_version4_;
    default:
      return false;
  }
}

void StyleTransferCommands::RunOlderVersionCommand(int command) {
  // The check is repeated here so that a command sent while disabled does nothing; it also ensures
  // that hooks_.run is not empty when called.
  if (!IsOlderVersionCommandEnabled(command)) return;
  try {
    hooks_.run(command);
  } catch (...) {
    // The hook reports its own failures.
  }
}

std::optional<std::filesystem::path> StyleTransferCommands::ChooseExportFile(
    std::string_view extension, std::u16string_view initial_name) {
  QFileDialog chooser(window_.widget());
  chooser.setObjectName(QStringLiteral("exportChooser"));
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setFileMode(QFileDialog::AnyFile);
  chooser.setNameFilter(Filter(extension));
  // A name typed without an extension gets this one: "Letters" is returned as "Letters.HNXEJ" when
  // the extension is "HNXEJ".
  chooser.setDefaultSuffix(QString::fromStdString(std::string(extension)));
  chooser.selectFile(Q(initial_name));
  return RunChooser(chooser);
}

std::optional<std::filesystem::path> StyleTransferCommands::ChooseImportFile(
    std::string_view extension) {
  QFileDialog chooser(window_.widget());
  chooser.setObjectName(QStringLiteral("importChooser"));
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  // This mode accepts names of existing files, so the importer is not handed a path that was
  // merely typed.
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setNameFilter(Filter(extension));
  return RunChooser(chooser);
}

StyleTransferOwner::ClashAnswer StyleTransferCommands::AskClash(LONG kind,
                                                                const std::filesystem::path&,
                                                                std::u16string_view display_name,
                                                                NewNameRules* rules) {
  OverwriteOrNewDialog dialog(window_.widget(), ui_index_, kind, Q(display_name), rules);
  ClashAnswer answer;
  // A cancelled dialog returns the answer as constructed, so the default choice of ClashAnswer is
  // what the transfer sees for a cancel.
  if (dialog.exec() != QDialog::Accepted) return answer;
  if (dialog.overwrite()) {
    // new_name is left untouched here; it is filled for kNewName alone.
    answer.choice = ClashAnswer::Choice::kOverwrite;
  } else {
    answer.choice = ClashAnswer::Choice::kNewName;
    answer.new_name = ToU16(dialog.new_name());
  }
  return answer;
}

void StyleTransferCommands::ShowTransferAlert(int alert, std::u16string_view text) {
  framework::ShowAlertDialog(alert, window_.widget(), text, {});
}

std::u16string StyleTransferCommands::DisplayName(IDispatch* prefs, std::u16string_view reference) {
  // BuildStyleSummary gets its dictionary names from the same function, so the transfer's dialogs
  // and the summary call a dictionary by the same name.
  return GetDictionaryDisplayName(prefs, reference, ui_index_);
}

}  // namespace pellam::styles
