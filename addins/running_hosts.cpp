/*
 * Decides whether a host application is running and warns the user if so. The check builders pair
 * executable names with the message to show; RunningHosts first drops a version whose ProgID has
 * no server file, then compares the names with a process list read afresh for each. Doubt counts
 * as running, so a caller skips its step rather than change a host that may be in use.
 */
#include "addins/running_hosts.h"

#include "addins/host_probes.h"
#include "platform/sys/process_list.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

constexpr std::string_view kDisplayNames[] = {"Microsoft Word", "Microsoft Excel",
                                              "Microsoft Outlook", "Microsoft PowerPoint"};
constexpr std::string_view kPrograms[] = {"WINWORD.EXE", "EXCEL.EXE", "OUTLOOK.EXE",
                                          "POWERPNT.EXE"};

// The running-host message of an Office version, Word to PowerPoint.
int OfficeMessageId(int version, OfficeApp app) {
  // Word to PowerPoint are 0 to 3, so Excel 2010 gives 20070 + 1 = 20071. The 2002 ids have gaps
  // and need a table; the default serves 2000 and any other version.
  const int a = static_cast<int>(app);
  switch (version) {
    case 2019:
    case 2016:
    case 2013:
      return 20080 + a;
    case 2010:
      return 20070 + a;
    case 2007:
      return 20060 + a;
    case 2003:
      return 20050 + a;
    case 2002: {
      constexpr int kIds[] = {20037, 20038, 20040, 20043};
      return kIds[a];
    }
    default:
      return 20102 + a;
  }
}

}  // namespace

HostCheck OfficeEntryCheck(const HostEntry& entry) {
  const int a = static_cast<int>(entry.app);
  return {entry.host_progid,
          std::string(kDisplayNames[a]),
          {std::string(kPrograms[a])},
          OfficeMessageId(entry.version, entry.app)};
}

// With no ProgID the process alone decides, and the message is that of the 2010 entries, whatever
// version is running.
HostCheck OfficeAppCheck(OfficeApp app) {
  const int a = static_cast<int>(app);
  return {std::nullopt, std::string(kDisplayNames[a]), {std::string(kPrograms[a])}, 20070 + a};
}

HostCheck TaroCheck() {
  return {std::nullopt, "一太郎", {"TARO30.EXE", "TARO29.EXE", "TARO28.EXE", "TARO27.EXE"}, 20044};
}

HostCheck AcrobatCheck() {
  return {std::nullopt, "Adobe Acrobat", {"ACROBAT.EXE"}, 20045};
}

HostCheck ReaderCheck() {
  return {std::nullopt, "Adobe Reader", {"ACRORD32.EXE"}, 20046};
}

HostCheck BrowserCheck() {
  return {std::nullopt, "Internet Explorer", {"IEXPLORE.EXE"}, 20101};
}

bool IsProcessRunning(std::string_view program, bool& readable) {
  const auto processes = ListProcesses();
  readable = processes.has_value();
  if (!processes) return false;
  const std::u16string wanted = ToUpper(ToUtf16(program));
  for (const RunningProcess& process : *processes) {
    // A process without a known program path cannot be matched by name and is passed over.
    if (process.program.empty()) continue;
    if (ToUpper(ToUtf16(process.program.filename().string())) == wanted) return true;
  }
  return false;
}

bool RunningHosts::IsHostRunning(const HostCheck& check) const {
  if (check.host_progid && !IsProgIdServerPresent(*check.host_progid)) return false;
  for (const std::string& program : check.programs) {
    bool readable = true;
    // The call must stand left of ||, since it sets readable. An unreadable list ends the loop at
    // the first program, with the same message as a running host.
    if (IsProcessRunning(program, readable) || !readable) {
      if (messages_.enabled()) messages_.ShowMessage(check.message_id, MessageIcon::kWarning);
      return true;
    }
  }
  return false;
}

}  // namespace pellam::addins
