// What the installer wrote about the add-ins (HKLM
// "SOFTWARE\Halvorn_Corp\PellamV21\AddinManager": ProgIDInformation, FileInformation,
// OfficeInformation), which versions of the host applications are present,
// and the host table: the 32 Office host entries, numbered
// 5 + 4 x version step + application, with the version steps 2019 (0),
// 2016, 2013, 2010, 2007, 2003, 2002, 2000 (7) and the applications Word
// (0), Excel, Outlook, PowerPoint (3). Entries 5-24 are VSTO add-ins
// (2007-2019), 25-36 COM add-in servers (2000-2003).
//
// Read once; a plain value afterwards, any thread. Missing keys and values
// give empty strings, zero versions and the defaults; nothing is reported.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace pellam::addins {

enum class OfficeApp { kWord = 0, kExcel = 1, kOutlook = 2, kPowerPoint = 3 };
inline constexpr std::array<OfficeApp, 4> kOfficeApps = {
    OfficeApp::kWord, OfficeApp::kExcel, OfficeApp::kOutlook, OfficeApp::kPowerPoint};
// The versions by step.
inline constexpr std::array<int, 8> kOfficeVersions = {2019, 2016, 2013, 2010,
                                                       2007, 2003, 2002, 2000};
inline constexpr int kFirstHost = 5;
inline constexpr int kFirstComHost = 25;
inline constexpr int kLastHost = 36;

std::string_view OfficeAppName(OfficeApp app);  // "Word", "Excel", ...
// The host number of an application in a version; 0 for a version not in
// the table.
int HostNumber(OfficeApp app, int version);

inline constexpr std::string_view kClickToRunKey = "Software\\Microsoft\\Office\\ClickToRun";

// One Office host entry with its configuration.
struct HostEntry {
  int host = 0;
  OfficeApp app = OfficeApp::kWord;
  int version = 0;
  std::string app_name;
  std::string addin_file;        // FileInformation "<App><Ver>"
  std::string addins_key;        // HKCU "Software\Microsoft\Office\<App>\Addins"
  std::string addin_progid;      // the COM add-in's ProgID (2016 uses 2013's, 2019 2010's)
  std::string friendly_name;     // "ペラム2020 for <App>"
  std::string profile_entry;     // "<App><Ver>"
  std::string host_progid;       // the host application's ProgID (2019: the 2016 value)
  std::string install_root_key;  // HKLM InstallRoot key; 2019: the Click-to-Run key
  bool is_vsto() const { return host < kFirstComHost; }
};

struct AddinConfiguration {
  std::string module_folder;  // the running program's folder, with a separator
  std::string remover_path;   // the Office add-in remover's server file
  std::string copier_path;    // the Adobe plug-in copier

  std::string addin_folder;
  std::array<std::string, 32> office_files;  // by host number - 5
  std::string word_macro, taro, taro_jbl, taro_tbl;
  std::string acrobat_api, acrobat_jpn, reader_api, reader_jpn;
  std::string taro_helper_folder;

  // [application][version step]; the 2019 column holds the 2016 values.
  std::array<std::array<std::string, 8>, 4> host_progids;
  std::array<std::string, 4> taro_progids;  // Ichitaro 27 (2017) to 30 (2020)
  // [application][version step - 2]: 2013 to 2000.
  std::array<std::array<std::string, 6>, 4> addin_progids;

  std::array<int, 4> office_versions{};  // 0, 2007, 2010, 2013, 2016 or 2019
  std::array<bool, 4> office64{};        // set by the document from the 64-bit agent
  int taro_version = 0;                  // 30, 29, 28, 27 or 0
  int acrobat_code = 0;                  // 13 .. 6 or 0
  std::string acrobat_path;
  int reader_version = 0;  // 10 .. 6 or 0
  std::string reader_path;

  DWORD wait_time = 5;
  int office_call = 1;  // any non-zero value counts as 1
  std::string stop_dll_progid;

  // The entry of a host number 5-36; nullopt for any other.
  std::optional<HostEntry> Entry(int host) const;
  // The eight profile entries of the host's application, 2019 down to 2000;
  // eight empty names for a number outside 5-36.
  std::array<std::string, 8> ProfileEntryNames(int host) const;

  std::string AddinPath(std::string_view file) const;
  // The Acrobat (Reader) install path joined with "plug_ins" when asked and
  // the file; empty when the install path is.
  std::string AcrobatPath(std::string_view file, bool plug_ins) const;
  std::string ReaderPath(std::string_view file, bool plug_ins) const;
  std::string TaroHelperPath(std::string_view file) const;
};

// Reads the configuration and detects the installed versions of Office,
// Ichitaro, Acrobat and Reader. `module_folder` is where the program and its
// helpers lie.
AddinConfiguration ReadAddinConfiguration(const std::string& module_folder);

// The Ichitaro helper's per-user folder ("P21TaroHelper" under the
// application-data folder, else the chosen base folder, else Documents),
// created with a separator at its end; the path found without one when it
// could not be created; empty when none was found.
std::string TaroHelperFolder();

}  // namespace pellam::addins
