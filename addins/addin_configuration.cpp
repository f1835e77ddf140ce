/*
 * Reads the add-in settings from the machine-wide registry into one value and works out which host
 * applications are installed. ReadAddinConfiguration fills the ProgID tables first, because the
 * Office and Ichitaro detection that follows tests those ProgIDs; Acrobat and Reader are found by
 * their install paths instead. Host numbers, array columns and value names derive from the order
 * of kOfficeVersions and kAppNames, so HostNumber, Entry and the read loops must agree on it.
 * Entry later assembles a host's record from the stored arrays without going back to the registry.
 */
#include "addins/addin_configuration.h"

#include <span>

#include "addins/host_probes.h"
#include "common/paths/user_data_paths.h"
#include "common/prefs/product_key.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

constexpr std::u16string_view kAddinManagerKey = u"SOFTWARE\\" PELLAM_PRODUCT_PATH "\\AddinManager";

// Buffer sizes of the values, terminator included: a longer value counts
// as one that cannot be read.
constexpr std::size_t kProgIdBuffer = 80;
constexpr std::size_t kPathBuffer = 260;

// In the order of OfficeApp, whose values index this array. The names also become parts of
// registry paths and value names, so their spelling matters.
constexpr std::string_view kAppNames[] = {"Word", "Excel", "Outlook", "PowerPoint"};
// Office's own version numbers, by step; 2019 has none (Click-to-Run).
constexpr std::string_view kOfficeNumbers[] = {"",     "16.0", "15.0", "14.0",
                                               "12.0", "11.0", "10.0", "9.0"};

std::optional<RegKey> OpenConfigurationKey(std::u16string_view sub) {
  return RegKey::Open(HKEY_LOCAL_MACHINE,
                      std::u16string(kAddinManagerKey) + u"\\" + std::u16string(sub));
}

// A string value as a buffer of `size` bytes reads it: empty when it is
// missing or does not fit.
std::string ReadBounded(const std::optional<RegKey>& key, const std::string& name,
                        std::size_t size) {
  if (!key) return {};
  auto value = key->ReadString(ToUtf16(name));
  if (!value) return {};
  std::string text = ToUtf8(*value);
  // The length is counted in UTF-8 bytes plus one for the terminator: with a size of 80, 79 bytes
  // fit and 80 give an empty string. Text that is too long is dropped whole, not cut, so no half
  // path or ProgID is used.
  return text.size() + 1 > size ? std::string() : text;
}

struct AdobeVersion {
  std::string_view key;  // below "SOFTWARE\Adobe\<product>"
  int code;
};

// The first version, newest first, whose "InstallPath" reads: its code and
// path; none leaves 0 and an empty path.
void FindAdobe(std::string_view product, std::span<const AdobeVersion> versions, int& code,
               std::string& path) {
  // Returning at the first hit makes the order of the table the priority: with only 11.0 and 9.0
  // present, Acrobat gets code 11.
  for (const AdobeVersion& v : versions) {
    if (auto found = ReadInstallPath("SOFTWARE\\Adobe\\" + std::string(product) + "\\" +
                                     std::string(v.key) + "\\InstallPath")) {
      code = v.code;
      path = *found;
      return;
    }
  }
}

int StepOf(int version) {
  for (std::size_t step = 0; step < kOfficeVersions.size(); ++step) {
    if (kOfficeVersions[step] == version) return static_cast<int>(step);
  }
  return -1;
}

}  // namespace

std::string_view OfficeAppName(OfficeApp app) {
  return kAppNames[static_cast<int>(app)];
}

int HostNumber(OfficeApp app, int version) {
  const int step = StepOf(version);
  // Excel 2013 is step 2, application 1, which gives 5 + 4 x 2 + 1 = 14. The 0 for an unknown
  // version lies below kFirstHost, so Entry answers it with nullopt.
  return step < 0 ? 0 : kFirstHost + 4 * step + static_cast<int>(app);
}

std::optional<HostEntry> AddinConfiguration::Entry(int host) const {
  if (host < kFirstHost || host > kLastHost) return std::nullopt;
  // The reverse of HostNumber: 14 gives 9 / 4 = step 2 and 9 % 4 = application 1. The range check
  // above keeps the difference between 0 and 31, which the array indexes below rely on.
  const int step = (host - kFirstHost) / 4;
  const int app_index = (host - kFirstHost) % 4;
  HostEntry entry;
  entry.host = host;
  entry.app = static_cast<OfficeApp>(app_index);
  entry.version = kOfficeVersions[step];
  entry.app_name = std::string(kAppNames[app_index]);
  entry.addin_file = office_files[host - kFirstHost];
  entry.addins_key = "Software\\Microsoft\\Office\\" + entry.app_name + "\\Addins";
  // 2016 entries use the 2013 add-in ProgID, 2019 entries the 2010 one.
  const int addin_step = step == 0 ? 3 : step == 1 ? 2 : step;
  // The columns of addin_progids start at step 2, hence the shift: 2019 reads column 1 (2010),
  // 2016 and 2013 both read column 0, and 2000 reads column 5.
  entry.addin_progid = addin_progids[app_index][addin_step - 2];
  entry.friendly_name = "ペラム2020 for " + entry.app_name;
  entry.profile_entry = entry.app_name + std::to_string(entry.version);
  entry.host_progid = host_progids[app_index][step];
  // Step 0 needs its own key because its kOfficeNumbers entry is empty and would leave a gap in
  // the path. Word 2010 gives "Software\Microsoft\Office\14.0\Word\InstallRoot".
  entry.install_root_key = step == 0 ? std::string(kClickToRunKey)
                                     : "Software\\Microsoft\\Office\\" +
                                           std::string(kOfficeNumbers[step]) + "\\" +
                                           entry.app_name + "\\InstallRoot";
  return entry;
}

std::array<std::string, 8> AddinConfiguration::ProfileEntryNames(int host) const {
  std::array<std::string, 8> names;
  if (host < kFirstHost || host > kLastHost) return names;
  const std::string_view app = kAppNames[(host - kFirstHost) % 4];
  for (std::size_t step = 0; step < names.size(); ++step) {
    names[step] = std::string(app) + std::to_string(kOfficeVersions[step]);
  }
  return names;
}

std::string AddinConfiguration::AddinPath(std::string_view file) const {
  return JoinPath(addin_folder, file);
}

std::string AddinConfiguration::AcrobatPath(std::string_view file, bool plug_ins) const {
  // An empty result tells the caller that no Acrobat was found, instead of a path without its
  // base.
  if (acrobat_path.empty()) return {};
  return JoinPath(plug_ins ? JoinPath(acrobat_path, "plug_ins") : acrobat_path, file);
}

std::string AddinConfiguration::ReaderPath(std::string_view file, bool plug_ins) const {
  if (reader_path.empty()) return {};
  return JoinPath(plug_ins ? JoinPath(reader_path, "plug_ins") : reader_path, file);
}

std::string AddinConfiguration::TaroHelperPath(std::string_view file) const {
  return JoinPath(taro_helper_folder, file);
}

std::string TaroHelperFolder() {
  constexpr std::string_view kSub = "P21TaroHelper";
  constexpr int kIds[] = {kFolderAppData, kFolderUserRoot, kFolderPersonal};
  // The lookup pass only settles whether any base folder offers a path and keeps it as the
  // fallback. The creating pass then starts over from the first base, so the folder it makes can
  // lie under a different base than the one found.
  std::optional<std::string> found;
  for (int id : kIds) {
    if ((found = GetUserDataPathUnder(id, kSub))) break;
  }
  if (!found) return {};
  for (int id : kIds) {
    if (auto made = CreateUserDataFolderUnder(id, kSub)) return WithSeparator(*made);
  }
  std::string path = *found;
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

AddinConfiguration ReadAddinConfiguration(const std::string& module_folder) {
  AddinConfiguration c;
  // The separator must be in place first, as the two helper paths are formed by plain appending.
  c.module_folder = WithSeparator(module_folder);
  c.remover_path = c.module_folder + "P21DelOfficeAddin";
  c.copier_path = c.module_folder + "HNAdobeHelper";

  const auto progids = OpenConfigurationKey(u"ProgIDInformation");
  for (int app = 0; app < 4; ++app) {
    const std::string name(kAppNames[app]);
    // No value names Office 2019: its column holds the 2016 ProgIDs.
    c.host_progids[app][0] = ReadBounded(progids, name + "2016ProgID", kProgIdBuffer);
    // Column 0 is already filled, so this starts at 2016, whose value is the one column 0 was read
    // from as well.
    for (int step = 1; step < 8; ++step) {
      c.host_progids[app][step] = ReadBounded(
          progids, name + std::to_string(kOfficeVersions[step]) + "ProgID", kProgIdBuffer);
    }
    // Starts at 2 because there is no column for 2019 or 2016; the offset must match the one in
    // Entry.
    for (int step = 2; step < 8; ++step) {
      c.addin_progids[app][step - 2] = ReadBounded(
          progids, name + std::to_string(kOfficeVersions[step]) + "AddinProgID", kProgIdBuffer);
    }
  }
  for (int i = 0; i < 4; ++i) {
    // Index 0 is version 27 and index 3 is version 30; the detection below uses the same offset.
    c.taro_progids[i] =
        ReadBounded(progids, "Taro" + std::to_string(27 + i) + "ProgID", kProgIdBuffer);
  }

  const auto files = OpenConfigurationKey(u"FileInformation");
  c.addin_folder = ReadBounded(files, "AddinFolder", kPathBuffer);
  for (int host = kFirstHost; host <= kLastHost; ++host) {
    const int step = (host - kFirstHost) / 4;
    c.office_files[host - kFirstHost] = ReadBounded(
        files,
        std::string(kAppNames[(host - kFirstHost) % 4]) + std::to_string(kOfficeVersions[step]),
        kPathBuffer);
  }
  c.taro = ReadBounded(files, "Taro", kPathBuffer);
  c.taro_jbl = ReadBounded(files, "Taro_JBL", kPathBuffer);
  c.taro_tbl = ReadBounded(files, "Taro_TBL", kPathBuffer);
  c.acrobat_api = ReadBounded(files, "AdobeAcrobatApi", kPathBuffer);
  c.acrobat_jpn = ReadBounded(files, "AdobeAcrobatJpn", kPathBuffer);
  c.reader_api = ReadBounded(files, "AdobeReaderApi", kPathBuffer);
  c.reader_jpn = ReadBounded(files, "AdobeReaderJpn", kPathBuffer);
  c.word_macro = ReadBounded(files, "WordMacro", kPathBuffer);

  // The newest version whose ProgID names a class wins.
  for (int app = 0; app < 4; ++app) {
    // Each later test overwrites the result before it, so the tests must run from old to new.
    // Columns 5 to 7 are not tested: an application present only as 2003 or older stays at 0.
    int version = 0;
    if (ProgIdHasClass(c.host_progids[app][4])) version = 2007;
    if (ProgIdHasClass(c.host_progids[app][3])) version = 2010;
    if (ProgIdHasClass(c.host_progids[app][2])) version = 2013;
    // 2019 and 2016 share one ProgID, so a hit here cannot tell them apart and IsClickToRun2019
    // decides.
    if (ProgIdHasClass(c.host_progids[app][1])) version = IsClickToRun2019() ? 2019 : 2016;
    c.office_versions[app] = version;
  }

  c.taro_helper_folder = TaroHelperFolder();
  // Goes from version 30 down and stops once taro_version is no longer 0, so the newest server
  // present is kept.
  for (int i = 3; i >= 0 && c.taro_version == 0; --i) {
    if (IsProgIdServerPresent(c.taro_progids[i])) c.taro_version = 27 + i;
  }

  constexpr AdobeVersion kAcrobat[] = {{"2017", 13}, {"2015", 12}, {"DC", 12},
                                       {"11.0", 11}, {"10.0", 10}, {"9.0", 9},
                                       {"8.0", 8},   {"7.0", 7},   {"6.0", 6}};
  FindAdobe("Adobe Acrobat", kAcrobat, c.acrobat_code, c.acrobat_path);
  constexpr AdobeVersion kReader[] = {{"10.0", 10}, {"9.0", 9}, {"8.0", 8}, {"7.0", 7}, {"6.0", 6}};
  FindAdobe("Acrobat Reader", kReader, c.reader_version, c.reader_path);

  // Without the key the struct's initial values stay: 5, 1 and an empty ProgID. With it, a missing
  // value gets the same default, and OfficeCall is reduced to 0 or 1, so a stored 7 becomes 1.
  if (const auto office = OpenConfigurationKey(u"OfficeInformation")) {
    c.wait_time = office->ReadDword(u"WaitTime").value_or(5);
    c.office_call = office->ReadDword(u"OfficeCall").value_or(1) != 0 ? 1 : 0;
    c.stop_dll_progid = ReadBounded(office, "StopDllProgID", kPathBuffer);
  }
  return c;
}

}  // namespace pellam::addins
