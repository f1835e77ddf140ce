/*
 * Both checks answer yes or no and, on a no, may show a restriction notice through the shared
 * messages object. The folder check relies on the probe, which touches the disk; the registry
 * check asks the framework instead. A notice needs a non-zero message id and enabled messages, and
 * the answer is the same whether or not it was shown.
 */
#include "addins/access_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include "addins/host_probes.h"
#include "common/paths/user_data_paths.h"
#include "framework/app/machine_settings.h"
#include "platform/fs/file_paths.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

constexpr std::string_view kProbeName = "hnxpellamcheck";

}  // namespace

std::string GetInstallFolder() {
  return ReadRegistryString(HKEY_LOCAL_MACHINE, kProductInfoKey, u"InstallFolder").value_or("");
}

bool AccessChecks::ProbeFolderWritable(const std::string& folder) const {
  const std::string under = folder.empty() ? GetInstallFolder() : folder;
  // With neither a folder given nor an install folder configured there is nothing to probe, so the
  // caller may go on.
  if (under.empty()) return true;
  const std::filesystem::path probe =
      ResolvePathIgnoringCase(NativePath(ToUtf16(JoinPath(under, kProbeName))));
  // Created anew (never through a link someone left there) and removed.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Any failure to open counts as not writable: a missing folder, missing rights, or a link in the
  // probe's place, which O_NOFOLLOW rejects.
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool AccessChecks::CheckFolderWritable(const std::string& folder, int message_id) const {
  if (ProbeFolderWritable(folder)) return true;
  if (message_id != 0 && messages_.enabled()) {
    // The notice gets `folder` as passed, so it is empty when the install folder was probed; that
    // one follows as its own argument.
    messages_.ShowRestrictionMessage(RestrictionForm::kFolder, 1,
                                     std::string(AddinText(message_id)), folder,
                                     GetInstallFolder());
  }
  return false;
}

bool AccessChecks::CheckMachineSettingsWritable(int message_id) const {
  if (framework::CanWriteMachineSettings()) return true;
  if (message_id != 0 && messages_.enabled()) {
    messages_.ShowRestrictionMessage(RestrictionForm::kRegistry, 1,
                                     std::string(AddinText(message_id)), std::nullopt,
                                     GetInstallFolder());
  }
  return false;
}

}  // namespace pellam::addins
