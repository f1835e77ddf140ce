/*
 * Builds the rows of the information dialogs as plain data. SupportedApplications combines the
 * configured ProgIDs with the document's host state, and SupportedApplicationTexts turns those
 * rows into display text, relying on their order and on the Ichitaro name prefix. AddinFileRows is
 * independent of both and looks up the configured files on disk.
 */
#include "addins/addin_information.h"

#include <sys/stat.h>

#include <ctime>

#include "addins/host_probes.h"
#include "common/paths/user_data_paths.h"
#include "platform/fs/file_paths.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

// SupportedApplicationTexts also recognises an Ichitaro row by this prefix, so the names built
// from it must keep starting with it.
constexpr std::string_view kTaroRowPrefix = "ジャストシステム 一太郎";
constexpr std::string_view kAbsent = "----";
constexpr std::string_view kUnknown = "不明";

struct AcrobatRow {
  std::string_view name;
  std::string_view keys[2];
  int code;
};

constexpr AcrobatRow kAcrobatRows[] = {
    {"Adobe Acrobat 2017", {"DC", "2017"}, 13}, {"Adobe Acrobat DC", {"2015", "DC"}, 12},
    {"Adobe Acrobat XI", {"11.0", ""}, 11},     {"Adobe Acrobat X", {"10.0", ""}, 10},
    {"Adobe Acrobat 9.0", {"9.0", ""}, 9},
};

bool AcrobatInstalled(const AcrobatRow& row) {
  for (std::string_view version : row.keys) {
    // Rows with a single version leave the second key empty; skipping it avoids a registry path
    // with an empty component.
    if (!version.empty() && ReadInstallPath("SOFTWARE\\Adobe\\Adobe Acrobat\\" +
                                            std::string(version) + "\\InstallPath")) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<SupportedApplication> SupportedApplications(const AddinDocument& document) {
  const AddinConfiguration& config = document.config();
  std::vector<SupportedApplication> rows;
  for (int version : {2019, 2016, 2013, 2010}) {
    for (OfficeApp app : kOfficeApps) {
      const auto entry = config.Entry(HostNumber(app, version));
      // The entry can be used unchecked because these four versions give host numbers 5 to 20, all
      // within the table.
      if (entry->host_progid.empty()) continue;
      rows.push_back({"Microsoft " + entry->app_name + " " + std::to_string(version),
                      document.state().EntryState(*entry)});
    }
  }
  for (int i = 3; i >= 0; --i) {
    const std::string& progid = config.taro_progids[i];
    if (progid.empty()) continue;
    // Index 3 is 2020 and index 0 is 2017. TaroState is asked only when this version's own server
    // is present; otherwise the row gets 0.
    rows.push_back({std::string(kTaroRowPrefix) + " " + std::to_string(2017 + i),
                    IsProgIdServerPresent(progid) ? document.state().TaroState() : 0});
  }
  for (const AcrobatRow& row : kAcrobatRows) {
    rows.push_back({std::string(row.name),
                    AcrobatInstalled(row) ? document.state().AcrobatState(row.code) : 0});
  }
  return rows;
}

std::vector<std::array<std::string, 3>> SupportedApplicationTexts(
    const std::vector<SupportedApplication>& rows) {
  std::vector<std::array<std::string, 3>> texts;
  bool taro_shown = false;
  for (const SupportedApplication& row : rows) {
    const bool is_taro = row.name.starts_with(kTaroRowPrefix);
    // State 3 is detected and registered. With 2020 and 2019 both at 3, the 2020 row comes first
    // and shows the registration, while the 2019 row shows only the detection.
    const bool registered = (row.state & 3) == 3 && !(is_taro && taro_shown);
    texts.push_back({row.name, std::string((row.state & 1) ? "検出" : kAbsent),
                     std::string(registered ? "登録済" : kAbsent)});
    if (is_taro && (row.state & 1) && (row.state & 2)) taro_shown = true;
  }
  return texts;
}

std::vector<AddinFileRow> AddinFileRows(const AddinConfiguration& config) {
  std::vector<std::pair<std::string, std::string>> targets;
  for (int version : {2010, 2007, 2003, 2002, 2000}) {
    for (OfficeApp app : kOfficeApps) {
      const int host = HostNumber(app, version);
      // Word 2010 is host 17, so its file is office_files[12]. With four applications in five
      // versions and the three targets below, the list has 23 rows.
      targets.emplace_back(config.Entry(host)->profile_entry,
                           config.office_files[host - kFirstHost]);
    }
  }
  targets.emplace_back("一太郎", config.taro);
  targets.emplace_back("Adobe Acrobat", config.acrobat_api);
  targets.emplace_back("Adobe Reader", config.reader_api);

  std::vector<AddinFileRow> rows;
  for (auto& [target, file] : targets) {
    // Both columns start as unknown and are replaced together, only when stat succeeds.
    AddinFileRow row{target, file, std::string(kUnknown), std::string(kUnknown)};
    const std::filesystem::path path =
        ResolvePathIgnoringCase(NativePath(ToUtf16(config.AddinPath(file))));
    struct stat status {};
    // An unconfigured file name is ruled out first, since the joined path would then name no file
    // of its own.
    if (!file.empty() && ::stat(path.c_str(), &status) == 0) {
      char when[32];
      std::tm local{};
      localtime_r(&status.st_mtime, &local);
      // The text takes 17 characters and a terminator, so it fits the 32 bytes.
      std::strftime(when, sizeof when, "%y/%m/%d %H:%M:%S", &local);
      row.name = when;
      row.version = std::to_string(static_cast<long>(status.st_size)) + " バイト";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string ReadProductName() {
  return ReadRegistryString(HKEY_LOCAL_MACHINE, kProductInfoKey, u"ProductName").value_or("");
}

}  // namespace pellam::addins
