/*
 * Sets up what the registration steps share and starts the external helpers. The constructor works
 * in a fixed sequence: the configuration, then the queries to the 64-bit agent, then the host
 * states, which decide whether the remover is registered and created. RunOffice64 serves these
 * queries as well as installs and uninstalls, and passes failed runs to ReportHelperFailure, which
 * picks the message by outcome.
 */
#include "addins/addin_document.h"

#include <cerrno>

#include "addins/host_probes.h"
#include "framework/app/machine_settings.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/fs/file_paths.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

std::string ModuleFolderOf(const AddinDocumentOptions& options) {
  return options.module_folder.empty() ? ProgramFolder().string() : options.module_folder;
}

}  // namespace

// Members are initialised in the order the class declares them: options_ must come first because
// others read it, and config_ must precede state_, which is built from it.
AddinDocument::AddinDocument(AddinDocumentOptions options)
    : options_(std::move(options)),
      messages_(options_.messages),
      limits_(options_.limits),
      config_(ReadAddinConfiguration(ModuleFolderOf(options_))),
      state_(config_, profile_, options_.screenshot),
      running_(messages_),
      access_(messages_) {
  if (Is64BitSystem()) {
    for (OfficeApp app : kOfficeApps) {
      const int version = config_.office_versions[static_cast<int>(app)];
      if (version >= 2010) {
        config_.office64[static_cast<int>(app)] = RunOffice64("-q", HostNumber(app, version));
      }
    }
  }
  bool office_present = false;
  for (OfficeApp app : kOfficeApps) office_present |= (state_.AppState(app) & 3) != 0;
  if (office_present) {
    if (framework::CanWriteMachineSettings()) {
      (void)RegisterServerFile(config_.remover_path, true, limits_);
    }
    CLSID clsid{};
    // Tried even when registration was skipped or failed, since an earlier registration may still
    // answer to the ProgID. If either step fails, remover_ stays null.
    if (SUCCEEDED(CLSIDFromProgID(kRemoverProgId, &clsid))) {
      if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(remover_.GetAddressOf())))) {
        remover_.reset();
      }
    }
  }
  messages_.set_enabled(true);
}

bool AddinDocument::RunOffice64(std::string_view mode, int host) {
  const std::string install = GetInstallFolder();
  if (install.empty()) return false;
  const std::string agent = JoinPath(install, "DotNetModules/x64/Office64.exe");
  if (!PathExists(agent)) return false;
  const RunResult result = RunAndWait(ResolvePathIgnoringCase(NativePath(ToUtf16(agent))),
                                      {std::string(mode), "-t" + std::to_string(host)}, limits_);
  if (mode == "-q") {
    // The exit code of a query is an answer, not an error: 0 and 1 both mean yes, 255 means no,
    // and neither brings up a message. Only a run that did not end by itself is reported.
    if (result.outcome == RunResult::kEnded) return result.exit_code != 0xFF;
    ReportHelperFailure(result);
    return false;
  }
  if (!result.Succeeded()) ReportHelperFailure(result);
  return result.Succeeded();
}

void AddinDocument::ReportHelperFailure(const RunResult& result) {
  switch (result.outcome) {
    case RunResult::kEnded:
      // It ran and said no: the system has no error to name.
      messages_.ShowMessage(kRegistrationFailedUpdate, MessageIcon::kWarning);
      break;
    case RunResult::kNotStarted:
      messages_.ShowErrorMessage(static_cast<DWORD>(result.error), kRegistrationFailed,
                                 MessageIcon::kWarning);
      break;
    case RunResult::kTimedOut:
      messages_.ShowErrorMessage(ETIMEDOUT, kRegistrationFailed, MessageIcon::kWarning);
      break;
    case RunResult::kCancelled:
      messages_.ShowErrorMessage(ECANCELED, kRegistrationFailed, MessageIcon::kWarning);
      break;
  }
}

}  // namespace pellam::addins
