/*
 * Puts plug-in files into the Adobe programs' plug_ins folders and takes them out again, starting
 * a helper process for each file. InfoOf turns a product into its paths, message, host check and
 * profile entry, and Register and Remove work on those values alone apart from the Reader's
 * protected mode. Both record the outcome in the profile only after the helper succeeded.
 */
#include "addins/adobe_plugins.h"

#include "addins/host_probes.h"
#include "platform/fs/file_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

// What tells the twins apart.
struct ProductInfo {
  // The path members refer into the document's configuration and copy nothing, so a ProductInfo
  // must not outlive it.
  const std::string& install_path;
  const std::string& main_file;
  const std::string& japanese_file;
  int folder_message;
  HostCheck running;
  std::string_view profile_entry;
};

ProductInfo InfoOf(const AddinConfiguration& c, AdobeProduct product) {
  if (product == AdobeProduct::kAcrobat) {
    return {c.acrobat_path, c.acrobat_api, c.acrobat_jpn, kAcrobatPluginFolderRights,
            AcrobatCheck(), "AdobeAcrobat"};
  }
  return {c.reader_path, c.reader_api, c.reader_jpn, kReaderPluginFolderRights,
          ReaderCheck(), "AdobeReader"};
}

int StateOf(const HostState& state, AdobeProduct product) {
  return product == AdobeProduct::kAcrobat ? state.AcrobatState(-1) : state.ReaderState(-1);
}

}  // namespace

// A failure is reported here, so callers only have to decide what it means for the profile.
bool AdobePlugins::RunHelper(const std::vector<std::string>& args) {
  const RunResult result = RunAndWait(
      ResolvePathIgnoringCase(NativePath(ToUtf16(doc_.config().copier_path))), args, doc_.limits());
  if (!result.Succeeded()) doc_.ReportHelperFailure(result);
  return result.Succeeded();
}

bool AdobePlugins::Register(AdobeProduct product) {
  const ProductInfo info = InfoOf(doc_.config(), product);
  // Without an install path (reachable only under "ScreenShot") there is
  // no folder to write to: nothing is done.
  if (info.install_path.empty()) return false;
  const std::string folder = JoinPath(info.install_path, "plug_ins");
  if (!doc_.access().CheckFolderWritable(folder, info.folder_message)) return false;
  if (doc_.running().IsHostRunning(info.running)) return true;
  // Tested last because the check itself shows a message, which would be pointless if an earlier
  // gate had already ended the registration.
  if (product == AdobeProduct::kReader && IsReaderProtectedMode()) return true;
  const AddinConfiguration& config = doc_.config();
  // The main file decides. If its copy fails, the Japanese file is not tried and the profile stays
  // as it was; if only the Japanese copy fails, the plug-in is still recorded.
  if (RunHelper({config.AddinPath(info.main_file), JoinPath(folder, info.main_file)})) {
    if (!info.japanese_file.empty()) {
      (void)RunHelper({config.AddinPath(info.japanese_file), JoinPath(folder, info.japanese_file)});
    }
    doc_.profile().WriteInt(info.profile_entry, 1);
  }
  return true;
}

bool AdobePlugins::Remove(AdobeProduct product) {
  const ProductInfo info = InfoOf(doc_.config(), product);
  // Only the bit of value 2 counts: a state of 1 ends here with true, a state of 3 goes on if the
  // host is not running. The folder is checked later, so a removal with nothing to do is never
  // refused.
  if (!(StateOf(doc_.state(), product) & 2) || doc_.running().IsHostRunning(info.running)) {
    return true;
  }
  const std::string folder = JoinPath(info.install_path, "plug_ins");
  if (!doc_.access().CheckFolderWritable(folder, info.folder_message)) return false;
  // A file without a configured name counts as done. The second deletion is tried even when the
  // first failed, and the entry is cleared only when both are done, so a later removal can try
  // again.
  const bool main_done = info.main_file.empty() || RunHelper({JoinPath(folder, info.main_file)});
  const bool japanese_done =
      info.japanese_file.empty() || RunHelper({JoinPath(folder, info.japanese_file)});
  if (main_done && japanese_done) doc_.profile().WriteInt(info.profile_entry, 0);
  return true;
}

// Version 9 and below answer false, version 10 depends on the user's registry value, and 11 and
// above answer true without looking at it.
bool AdobePlugins::IsReaderProtectedMode() const {
  const int version = doc_.config().reader_version;
  if (version < 10) return false;
  if (version == 10) {
    auto key =
        RegKey::Open(HKEY_CURRENT_USER, u"Software\\Adobe\\Acrobat Reader\\10.0\\Privileged");
    // Only a stored 0 turns the mode off. A missing key or value does not equal 0 and counts as
    // on.
    if (key && key->ReadDword(u"bProtectedMode") == 0u) return false;
  }
  doc_.messages().ShowMessage(kReaderProtectedMode, MessageIcon::kWarning);
  return true;
}

}  // namespace pellam::addins
