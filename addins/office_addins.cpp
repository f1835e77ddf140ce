/*
 * Installs and removes the Office add-ins and keeps their records: the Addins key under HKCU, the
 * per-application flag under HKLM and the profile entries. A request turns a host number into an
 * entry, reads its state and stops when there is nothing to do or the host runs. Then VSTO entries
 * go to an outside installer or the 64-bit agent, older ones to a self-registering COM server.
 * Where an old add-in needs its server registered, the records follow that helper's success. The
 * application-level calls choose the entries and add the Word macro file cleanup.
 */
#include "addins/office_addins.h"

#include <condition_variable>
#include <mutex>

#include "addins/host_probes.h"
#include "common/prefs/product_key.h"
#include "framework/app/machine_settings.h"
#include "platform/com/bstr.h"
#include "platform/fs/file_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

constexpr std::u16string_view kOfficeInformationKey =
    u"SOFTWARE\\" PELLAM_PRODUCT_PATH "\\AddinManager\\OfficeInformation";

// The remover's method for each application, Word to PowerPoint.
constexpr DISPID kRemoverMethods[] = {0x60030000, 0x60030001, 0x60030002, 0x60030005};

// Retries of a Word macro file that cannot be deleted yet (the host may
// still hold it), each after this long.
constexpr int kMacroDeleteRetries = 10;
constexpr std::chrono::milliseconds kMacroDeletePause(500);

// The path builders pass an empty result on, because JoinPath with an empty folder would give them
// a relative path that depends on the working directory.
std::string X86ModuleFolder() {
  const std::string install = GetInstallFolder();
  return install.empty() ? std::string() : JoinPath(install, "DotNETModules/x86");
}

std::filesystem::path Native(const std::string& path) {
  return ResolvePathIgnoringCase(NativePath(ToUtf16(path)));
}

// Waits `pause` unless cancelled first; false when cancelled.
bool PauseUnlessCancelled(std::chrono::milliseconds pause, const std::stop_token& cancel) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  // The predicate is constantly false and nothing notifies, so the wait ends by timeout or by the
  // stop token; the result then rests on stop_requested, which also covers a stop made before the
  // call.
  return !woken.wait_for(lock, cancel, pause, [] { return false; }) && !cancel.stop_requested();
}

}  // namespace

std::string OfficeAddins::VstoSetupPath(OfficeApp app) {
  const std::string folder = X86ModuleFolder();
  if (folder.empty()) return {};
  return JoinPath(JoinPath(folder, std::string(OfficeAppName(app)) + "2010"), "setup.exe");
}

std::string OfficeAddins::VstoPackagePath(OfficeApp app) {
  const std::string folder = X86ModuleFolder();
  if (folder.empty()) return {};
  const std::string name(OfficeAppName(app));
  return JoinPath(JoinPath(folder, name + "2010"), "P21" + name + "2010AddIn.vsto");
}

std::string OfficeAddins::VstoInstallerPath() {
  auto key = RegKey::Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
  const auto common = key ? key->ReadString(u"CommonFilesDir") : std::nullopt;
  if (!common || common->empty()) return {};
  return JoinPath(ToUtf8(*common), "Microsoft Shared/VSTO/10.0/VSTOInstaller.exe");
}

DWORD OfficeAddins::GetOfficeFlag(OfficeApp app, const std::optional<std::string>& progid) const {
  auto key = RegKey::Open(HKEY_LOCAL_MACHINE, kOfficeInformationKey);
  if (!key) return 0;
  const DWORD value = key->ReadDword(ToUtf16(OfficeAppName(app))).value_or(0);
  // With a ProgID the answer is 0 or 1 whatever number is stored: a stored 1 whose server file is
  // gone gives 0, so RegisterOfficeAddin runs the full registration again. Without one the raw
  // value is returned.
  if (progid && value != 0) return IsProgIdServerPresent(*progid) ? 1 : 0;
  return value;
}

bool OfficeAddins::SetOfficeFlag(OfficeApp app, DWORD value) const {
  auto key = RegKey::Create(HKEY_LOCAL_MACHINE, kOfficeInformationKey);
  return key && key->WriteDword(ToUtf16(OfficeAppName(app)), value) == ERROR_SUCCESS;
}

void OfficeAddins::WriteComAddinKey(const HostEntry& entry) const {
  auto key =
      RegKey::Create(HKEY_CURRENT_USER, ToUtf16(entry.addins_key + "\\" + entry.addin_progid));
  if (!key) return;
  (void)key->WriteDword(u"CommandLineSafe", 0);
  (void)key->WriteDword(u"LoadBehavior", 3);
  // The names are written only while the machine-wide flag reads exactly 1, so a fresh
  // registration must set the flag before this call.
  if (GetOfficeFlag(entry.app, std::nullopt) == 1) {
    (void)key->WriteString(u"Description", ToUtf16(entry.friendly_name));
    (void)key->WriteString(u"FriendlyName", ToUtf16(entry.friendly_name));
  }
}

bool OfficeAddins::RunVstoProgram(const std::string& program,
                                  const std::vector<std::string>& args) {
  RunResult result;
  if (program.empty()) {
    result.error = ENOENT;  // no install folder: nothing to start
  } else {
    result = RunAndWait(Native(program), args, doc_.limits());
  }
  // A nonzero exit code, a timeout, a cancel and a program that did not start all meet here, so
  // callers need not report again.
  if (!result.Succeeded()) doc_.ReportHelperFailure(result);
  return result.Succeeded();
}

bool OfficeAddins::InstallVsto(const HostEntry& entry) {
  if (doc_.config().office64[static_cast<int>(entry.app)])
    return doc_.RunOffice64("-i", entry.host);
  return RunVstoProgram(VstoSetupPath(entry.app), {});
}

bool OfficeAddins::UninstallVsto(const HostEntry& entry) {
  if (doc_.config().office64[static_cast<int>(entry.app)])
    return doc_.RunOffice64("-u", entry.host);
  const std::string installer = VstoInstallerPath();
  const std::string package = VstoPackagePath(entry.app);
  // Checked here because RunVstoProgram tests only the program path, not its arguments.
  if (installer.empty() || package.empty()) {
    RunResult missing;
    missing.error = ENOENT;
    doc_.ReportHelperFailure(missing);
    return false;
  }
  return RunVstoProgram(installer, {"/uninstall", Native(package).string()});
}

int OfficeAddins::RegisterOfficeAddin(int host) {
  const auto entry = doc_.config().Entry(host);
  if (!entry) return 1;
  const int state = doc_.state().EntryState(*entry);
  // States 1 and 5 go on; 0 and 4 have no host, 3 and 7 are registered already. Testing this
  // before the running check means its message appears only when there is work to do.
  if (!(state & 1) || (state & 2)) return 1;
  if (doc_.running().IsHostRunning(OfficeEntryCheck(*entry))) return 1;
  if (entry->is_vsto()) return InstallVsto(*entry) ? 1 : 0;

  // The flag belongs to the application, so once one old version has registered the server and its
  // file exists, another needs only its own HKCU key and profile entry, without the rights check
  // below.
  if (GetOfficeFlag(entry->app, entry->addin_progid) != 0) {
    // The server is registered already: only announce it to Office.
    WriteComAddinKey(*entry);
    doc_.profile().WriteInt(entry->profile_entry, 1);
    return 1;
  }
  if (!doc_.access().CheckMachineSettingsWritable(kStandardUserRightsNeeded)) return 0;
  const RunResult result =
      RegisterServerFile(doc_.config().AddinPath(entry->addin_file), true, doc_.limits());
  // Leaving here writes no flag, key or profile entry, so the entry does not become registered and
  // a later call can try again.
  if (!result.Succeeded()) {
    doc_.ReportHelperFailure(result);
    return 0;
  }
  SetOfficeFlag(entry->app, 1);
  WriteComAddinKey(*entry);
  doc_.profile().WriteInt(entry->profile_entry, 1);
  return 1;
}

void OfficeAddins::CallRemover(const HostEntry& entry) {
  const AddinConfiguration& config = doc_.config();
  // The stop server is taken out while the remover runs and put back after.
  std::optional<std::string> stop_server;
  // The path is looked up once, before unregistering, because the registry data it comes from may
  // be gone when the server is registered again below.
  if (!config.stop_dll_progid.empty()) stop_server = FindProgIdServer(config.stop_dll_progid);
  if (stop_server && framework::CanWriteMachineSettings()) {
    (void)RegisterServerFile(*stop_server, false, doc_.limits());
  }
  if (IDispatch* remover = doc_.remover()) {
    VARIANT args[2];  // arguments run right to left: the ProgID, then the wait time
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BSTR;
    // Detach hands the string to the variant, so the VariantClear below frees it; args[1] holds a
    // plain integer and needs no clearing.
    args[0].bstrVal = Bstr(ToUtf16(entry.addin_progid)).Detach();
    args[1].vt = VT_I4;
    args[1].lVal = static_cast<LONG>(config.wait_time);
    DISPPARAMS params{args, nullptr, 2, 0};
    (void)remover->Invoke(kRemoverMethods[static_cast<int>(entry.app)], GUID_NULL, 0,
                          DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    VariantClear(&args[0]);
  }
  if (stop_server && framework::CanWriteMachineSettings()) {
    (void)RegisterServerFile(*stop_server, true, doc_.limits());
  }
}

int OfficeAddins::RemoveOfficeAddin(int host, bool unregister_server, bool call_remover) {
  const auto entry = doc_.config().Entry(host);
  if (!entry) return 1;
  const int state = doc_.state().EntryState(*entry);
  if (!(state & 2) || doc_.running().IsHostRunning(OfficeEntryCheck(*entry))) return 1;
  if (entry->is_vsto()) {
    // A failed uninstall changed nothing: the records stay as they are.
    if (!UninstallVsto(*entry)) return 0;
  } else {
    if (auto addins = RegKey::Open(HKEY_CURRENT_USER, ToUtf16(entry->addins_key), KEY_ALL_ACCESS)) {
      (void)addins->DeleteTree(ToUtf16(entry->addin_progid));
    }
    if ((state & 1) && call_remover && doc_.config().office_call == 1) CallRemover(*entry);
    if (unregister_server) {
      (void)RegisterServerFile(doc_.config().AddinPath(entry->addin_file), false, doc_.limits());
      SetOfficeFlag(entry->app, 0);
    }
  }
  // A host may have several profile names. For an old entry, a nonzero value left behind would
  // keep bit 4 set while the add-in's server exists.
  for (const std::string& name : doc_.config().ProfileEntryNames(host)) {
    doc_.profile().WriteInt(name, 0);
  }
  return 1;
}

int OfficeAddins::RegisterApp(OfficeApp app) {
  const int version = doc_.config().office_versions[static_cast<int>(app)];
  if (version >= 2007) return RegisterOfficeAddin(HostNumber(app, version));
  // A running host gives 0 here, while RegisterOfficeAddin gives 1 for it; the old versions are
  // refused together before one is touched.
  if (doc_.running().IsHostRunning(OfficeAppCheck(app))) return 0;
  int result = 1;
  for (int old : {2003, 2002, 2000}) {
    const auto entry = doc_.config().Entry(HostNumber(app, old));
    if (IsProgIdServerPresent(entry->host_progid)) {
      // min keeps a failure: results 1, 0, 1 end as 0, yet the later versions are still tried.
      result = std::min(result, RegisterOfficeAddin(entry->host));
    }
  }
  return result;
}

int OfficeAddins::RemoveApp(OfficeApp app) {
  const int version = doc_.config().office_versions[static_cast<int>(app)];
  if (version >= 2007) return RemoveOfficeAddin(HostNumber(app, version), false, false);
  if (GetOfficeFlag(app, std::nullopt) == 0 &&
      !doc_.access().CheckMachineSettingsWritable(kStandardUserRightsNeeded)) {
    return 0;
  }
  if (doc_.running().IsHostRunning(OfficeAppCheck(app))) return 0;
  for (int old : {2003, 2002, 2000}) {
    const int host = HostNumber(app, old);
    // The two arguments leave the server registered and the application flag set, so a later
    // RegisterApp can announce the add-in again without running a helper.
    if (doc_.state().EntryState(host) & 2) RemoveOfficeAddin(host, false, true);
  }
  if (app == OfficeApp::kWord) {
    bool vsto_registered = false;
    for (int v : {2019, 2016, 2013, 2010, 2007}) {
      vsto_registered |= (doc_.state().EntryState(HostNumber(app, v)) & 2) != 0;
    }
    // A VSTO add-in still set to load keeps the macro file, even after the old add-ins are gone.
    if (!vsto_registered) DeleteWordMacroFile();
  }
  return 1;
}

void OfficeAddins::DeleteWordMacroFile() {
  const std::string file = doc_.profile().ReadString("WordMacroFile");
  if (file.empty()) return;
  const std::filesystem::path path = Native(file);
  // Attempts run from 0 to 10: up to 11 tries with 10 pauses of 500 ms, so the pauses hold the
  // calling thread for about 5 seconds at most.
  for (int attempt = 0;; ++attempt) {
    std::error_code error;
    std::filesystem::remove(path, error);
    // remove reports no error for a file that is already absent, so a stale value is emptied too.
    if (!error && !std::filesystem::exists(path, error)) {
      doc_.profile().WriteString("WordMacroFile", "");
      return;
    }
    // The file stays: so does the value that names it.
    if (attempt == kMacroDeleteRetries ||
        !PauseUnlessCancelled(kMacroDeletePause, doc_.limits().cancel)) {
      return;
    }
  }
}

}  // namespace pellam::addins
