/*
 * Runs one export: asks the owner for a path, collects the style's files, then fills and commits a
 * new export file. Export turns a cancelled choice into a quiet false and an exception into an
 * alert and false. WriteStyleFile, called directly, lets the exception through.
 */
#include "styles/transfer/style_exporter.h"

#include "platform/base/hresult_exception.h"
#include "platform/text/utf.h"
#include "styles/transfer/style_export_file.h"
#include "styles/transfer/style_file_walk.h"

namespace pellam::styles {
StyleExporter::StyleExporter(IDispatch* engine, std::string direction, std::string style_name,
                             IDispatch* prefs, StyleTransferOwner& owner)
    : direction_(std::move(direction)),
      style_name_(std::move(style_name)),
      engine_(engine),
      prefs_(prefs),
      owner_(owner) {}

bool StyleExporter::Export() {
  const std::optional<std::filesystem::path> path =
      owner_.ChooseExportFile(MakeStyleFileExtension(direction_), ToUtf16(style_name_));
  if (!path) return false;
  try {
    WriteStyleFile(*path);
    return true;
  } catch (...) {
    owner_.ShowStyleFileError();
    return false;
  }
}

void StyleExporter::WriteStyleFile(const std::filesystem::path& path) {
  if (!prefs_) throw HresultException(E_POINTER);
  // Walked first: a walk that fails leaves nothing behind.
  const std::vector<StyleFile> files =
      CollectStyleFiles(direction_, engine_.Get(), prefs_.Get(), {.only_existing = true});
  StyleExportFile file = StyleExportFile::Create(path);
  file.WriteStyleName(ToUtf16(style_name_));
  file.WritePreferences(prefs_.Get());
  file.WriteSummaryInformation(prefs_.Get());
  // Stream i holds files[i], and the manifest is written from the same vector, so its entry i
  // describes that stream. Reordering or filtering the vector between the two calls would break
  // the pairing.
  for (std::size_t i = 0; i < files.size(); ++i) file.WriteFileStream(i, files[i].path);
  file.WriteManifest(direction_, files);
  file.Commit();
}

}  // namespace pellam::styles
