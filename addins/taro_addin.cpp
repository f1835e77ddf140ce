/*
 * Registration and removal in mode 1 take one path: stop if the host is running, find its program,
 * start it with the add-in file, and write the profile only once the start succeeded. Removal in
 * another mode skips that path and just writes 0. Both share FindTaro and RunTaro and keep no
 * state of their own, since configuration, limits, messages and profile belong to the document.
 */
#include "addins/taro_addin.h"

#include "addins/host_probes.h"
#include "platform/fs/file_paths.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

std::filesystem::path Native(const std::string& path) {
  return ResolvePathIgnoringCase(NativePath(ToUtf16(path)));
}

// Copies one of the add-in's helper files into the helper folder; failures
// are ignored (the add-in can still be started).
void CopyHelperFile(const AddinConfiguration& config, const std::string& file) {
  std::error_code error;
  std::filesystem::copy_file(Native(config.AddinPath(file)), Native(config.TaroHelperPath(file)),
                             std::filesystem::copy_options::overwrite_existing, error);
}

}  // namespace

std::optional<std::string> TaroAddin::FindTaro() const {
  // Index 3 is the newest version, so with 28 and 30 both installed the loop ends at 30.
  for (int i = 3; i >= 0; --i) {
    if (auto program = FindProgIdServer(doc_.config().taro_progids[i])) return program;
  }
  return std::nullopt;
}

bool TaroAddin::RunTaro(const std::string& program) {
  const RunResult result =
      RunAndWait(Native(program), {doc_.config().AddinPath(doc_.config().taro)}, doc_.limits(),
                 OnStop::kLeaveRunning);
  // A wait that timed out or was cancelled still counts as started; only kNotStarted means the
  // host never ran.
  if (result.outcome == RunResult::kNotStarted) {
    doc_.messages().ShowErrorMessage(static_cast<DWORD>(result.error), kTaroNotStarted,
                                     MessageIcon::kWarning);
    return false;
  }
  return true;
}

bool TaroAddin::Register() {
  if (doc_.running().IsHostRunning(TaroCheck())) return true;
  const auto program = FindTaro();
  if (!program) {
    doc_.messages().ShowMessage(kTaroNotFound, MessageIcon::kWarning);
    return false;
  }
  const AddinConfiguration& config = doc_.config();
  if (!config.taro_helper_folder.empty()) {
    // The helper files go in before the start, so the host finds them there when it loads the
    // add-in.
    CopyHelperFile(config, config.taro_jbl);
    CopyHelperFile(config, config.taro_tbl);
  }
  if (!RunTaro(*program)) return false;
  // Reached only after a successful start, so a failed one leaves the earlier values alone.
  doc_.profile().WriteInt("Taro", config.taro_version);
  doc_.profile().DeleteValue("TaroDataFile");
  doc_.profile().DeleteValue("TaroSaveFile");
  return true;
}

int TaroAddin::Remove(int mode) {
  if (!(doc_.state().TaroState() & 2)) return 1;
  if (mode != 1) {
    doc_.profile().WriteInt("Taro", 0);
    return 1;
  }
  if (doc_.running().IsHostRunning(TaroCheck())) return 1;
  const auto program = FindTaro();
  if (!program) {
    doc_.messages().ShowMessage(kTaroNotFound, MessageIcon::kWarning);
    return 0;
  }
  if (!RunTaro(*program)) return 0;
  doc_.profile().WriteInt("Taro", 0);
  return 1;
}

}  // namespace pellam::addins
