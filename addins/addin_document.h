// The add-in manager's document: everything the registration steps share.
// Constructing it reads the configuration (ReadAddinConfiguration), asks
// the 64-bit Office agent which host entries it handles (on a 64-bit
// system, for each application at 2010 or later), and, when any Office
// 2007-2019 host is present, registers the Office add-in remover (when the
// machine-wide settings may be written) and creates it by ProgID.
//
// One thread (the one that made it; COM initialised there). Not guaranteed:
// that the configuration still matches the machine later (it is read once).
#pragma once

#include <string>

#include "addins/access_checks.h"
#include "addins/addin_configuration.h"
#include "addins/addin_messages.h"
#include "addins/addin_profile.h"
#include "addins/helper_runner.h"
#include "addins/host_state.h"
#include "addins/running_hosts.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::addins {

inline constexpr char16_t kRemoverProgId[] = u"P21DelOfficeAddin.DelOfficeAddinClass";

struct AddinDocumentOptions {
  std::string module_folder;  // empty: the running program's folder
  bool screenshot = false;    // every host shows as present
  AddinMessages::Sink messages;
  RunLimits limits;  // for every helper the document starts
};

class AddinDocument {
 public:
  explicit AddinDocument(AddinDocumentOptions options);
  AddinDocument(const AddinDocument&) = delete;
  AddinDocument& operator=(const AddinDocument&) = delete;

  const AddinConfiguration& config() const { return config_; }
  AddinMessages& messages() { return messages_; }
  const AddinProfile& profile() const { return profile_; }
  const HostState& state() const { return state_; }
  const RunningHosts& running() const { return running_; }
  const AccessChecks& access() const { return access_; }
  const RunLimits& limits() const { return limits_; }
  // The Office add-in remover, or null when it could not be created.
  IDispatch* remover() const { return remover_.Get(); }

  // The 64-bit agent: "<install folder>/DotNetModules/x64/Office64.exe"
  // started with `mode` and "-t<host>". Query ("-q"): true when it handles
  // the host (any exit code but 255, the 8-bit -1). Install ("-i") and
  // uninstall ("-u"): true when it ended with 0; a failure is reported.
  // False without a message when the agent is missing.
  bool RunOffice64(std::string_view mode, int host);

  // Tells the user that a helper did not do its work: not started, stopped
  // (timed out or cancelled) or ended with a failing exit code.
  void ReportHelperFailure(const RunResult& result);

 private:
  AddinDocumentOptions options_;
  AddinMessages messages_;
  RunLimits limits_;
  AddinConfiguration config_;
  AddinProfile profile_;
  HostState state_;
  RunningHosts running_;
  AccessChecks access_;
  ComPtr<IDispatch> remover_;
};

}  // namespace pellam::addins
