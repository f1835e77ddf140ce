// Registering and removing the suite's add-ins in Word, Excel, Outlook and
// PowerPoint. Office 2000-2003 (hosts 25-36): a COM add-in server that
// registers itself, announced under HKCU
// "Software\Microsoft\Office\<App>\Addins\<add-in ProgID>"; removal also asks the Office add-in
// remover to take it out of Office's configuration. Office 2007-2019 (hosts 5-24): a VSTO add-in
// installed by its setup program and uninstalled by the VSTO installer, or on a 64-bit system by
// the 64-bit agent when it handles the entry. Install and uninstall are separate, explicit actions;
// a helper's exit code decides whether it did its work, and a failure is reported.
//
// Nothing is registered or removed while the host runs (its message is
// shown), nor written machine-wide without the rights (20036).
// The document's thread. Not guaranteed: undoing a helper's partial work.
#pragma once

#include <optional>
#include <string>

#include "addins/addin_document.h"

namespace pellam::addins {

class OfficeAddins {
 public:
  explicit OfficeAddins(AddinDocument& document) : doc_(document) {}

  // 1 when done or nothing to do (host absent, already registered, running),
  // 0 when refused or failed.
  int RegisterOfficeAddin(int host);
  // 1 when done or nothing to do; 0 when the uninstaller failed.
  int RemoveOfficeAddin(int host, bool unregister_server, bool call_remover);
  // The application's command for the version present: 1 done, 0 refused
  // or failed.
  int RegisterApp(OfficeApp app);
  int RemoveApp(OfficeApp app);

  // HKLM OfficeInformation "<App>": the application's add-in server is
  // registered. With a ProgID, a set flag counts only while that ProgID's
  // server file exists.
  DWORD GetOfficeFlag(OfficeApp app, const std::optional<std::string>& progid) const;
  bool SetOfficeFlag(OfficeApp app, DWORD value) const;

  // The VSTO programs of an application: "<install folder>/DotNETModules/
  // x86/<App>2010/setup.exe" and ".../P21<App>2010AddIn.vsto"; the VSTO
  // installer in the common program files folder (HKLM
  // "SOFTWARE\Microsoft\Windows\CurrentVersion" "CommonFilesDir") under "Microsoft Shared/VSTO/
  // 10.0/VSTOInstaller.exe". Empty when their folder is unknown.
  static std::string VstoSetupPath(OfficeApp app);
  static std::string VstoPackagePath(OfficeApp app);
  static std::string VstoInstallerPath();

  // Deletes the Word macro file the profile names ("WordMacroFile"), trying
  // a few times while it is held; the value is emptied once the file is
  // gone and kept, naming it, when it stays.
  void DeleteWordMacroFile();

 private:
  void WriteComAddinKey(const HostEntry& entry) const;
  bool InstallVsto(const HostEntry& entry);
  bool UninstallVsto(const HostEntry& entry);
  // Runs a VSTO program; false (reported) when it did not do its work.
  bool RunVstoProgram(const std::string& program, const std::vector<std::string>& args);
  void CallRemover(const HostEntry& entry);

  AddinDocument& doc_;
};

}  // namespace pellam::addins
