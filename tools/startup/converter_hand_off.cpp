#include "tools/startup/converter_hand_off.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "common/paths/user_data_paths.h"
#include "interfaces/applet.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/fs/file_paths.h"
#include "platform/text/utf.h"
#include "tools/startup/older_version_search.h"

namespace pellam::tools::startup {
namespace {

namespace fs = std::filesystem;

// The registered program file of a class, read as the registry holds it.
std::optional<std::string> RegisteredServerFile(std::u16string_view clsid) {
  const std::u16string key = u"CLSID\\" + std::u16string(clsid);
  if (auto file = ReadRegistryString(HKEY_CLASSES_ROOT, key + u"\\LocalServer32", u"")) return file;
  return ReadRegistryString(HKEY_CLASSES_ROOT, key + u"\\InprocServer32", u"");
}

// The old file `test_file` of the newest earlier version that has it in `sub`.
std::optional<fs::path> FindOldFile(bool first_run, std::string_view sub,
                                    std::string_view test_file) {
  const auto folder = FindOlderVersionData(first_run, SearchList::kNarrow, sub, test_file);
  if (!folder) return std::nullopt;
  return ResolvePathIgnoringCase(*folder / test_file);
}

// The user lacks `current_file` in the data folder `sub` (a folder that
// cannot be formed counts as having it: there is nowhere to convert into).
bool UserLacks(std::string_view sub, std::string_view current_file) {
  const auto folder = GetUserDataPath(sub);
  return folder && !ExistsIgnoringCase(fs::path(*folder) / current_file);
}

class ListBuilder {
 public:
  explicit ListBuilder(FirstRunReport& report) : report_(report) {}

  // Adds `old_file`, once the data folder `target_sub` that the converter
  // writes into exists (none to make for an empty one).
  void Add(const fs::path& old_file, std::string_view target_sub = {}) {
    const std::string path = old_file.string();
    // The list's separator cannot be told from a name holding it.
    if (path.find('|') != std::string::npos) {
      report_.failures.push_back(path + ": the name holds \"|\", which separates the list");
      return;
    }
    if (!target_sub.empty() && !CreateUserDataFolder(target_sub)) {
      report_.failures.push_back(std::string(target_sub) + ": the data folder cannot be made");
      return;
    }
    if (!list_.empty()) list_ += '|';
    list_ += path;
    paths_.push_back(path);
  }
  const std::string& list() const { return list_; }
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  FirstRunReport& report_;
  std::string list_;
  std::vector<std::string> paths_;
};

}  // namespace

bool ComServerStarter::IsServerAvailable(std::u16string_view progid) {
  const auto clsid =
      ReadRegistryString(HKEY_CLASSES_ROOT, std::u16string(progid) + u"\\CLSID", u"");
  if (!clsid || clsid->empty()) return false;
  std::optional<std::string> file = RegisteredServerFile(ToUtf16(*clsid));
  if (!file) return false;
  if (file->size() > 1 && file->front() == '"') *file = file->substr(1, file->size() - 2);
  std::error_code error;
  if (file->empty() || !fs::is_regular_file(*file, error)) return false;
  progid_ = progid;
  available_ = true;
  return true;
}

bool ComServerStarter::StartApplet(LONG command, std::u16string_view text) {
  if (!available_) return false;
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(progid_.c_str(), &clsid))) return false;
  ComPtr<IPellamAppletInterface> applet;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                              IID_IPellamAppletInterface,
                              reinterpret_cast<void**>(applet.GetAddressOf()))) ||
      !applet) {
    return false;
  }
  if (FAILED(applet->Command(command, Bstr(text).Get(), nullptr))) return false;
  LONG window = 0;
  return SUCCEEDED(applet->GetHwnd(&window));
}

FirstRunReport HandOffOldDictionaries(bool first_run, AppletStarter& starter) {
  FirstRunReport report;
  ListBuilder list(report);

  if (UserLacks("AmbBrowser", "UserDict.am2")) {
    if (auto old = FindOldFile(first_run, "EWAmbBrowser", "UserDict.amb")) {
      list.Add(*old);
    }
  }

  if (UserLacks("JETranslation", "USER/_PellamUser.jau")) {
    for (const char* test_file : {"USER/_PellamUser.jud", "_PellamUser.jud", "PellamUser.jud"}) {
      if (auto old = FindOldFile(first_run, "JETranslation", test_file)) {
        list.Add(*old, "JETranslation");
        break;
      }
    }
  }

  if (UserLacks("JETranslation/USER/tm_usr", "_PELLAMUSER.jeuam")) {
    // The older layout kept the memory one folder higher; either way the
    // file handed on is the one that was found.
    auto old = FindOldFile(first_run, "JETranslation/USER/tm2_usr", "_PellamUser.tmd");
    if (!old) old = FindOldFile(first_run, "JETranslation/tm2_usr", "_PellamUser.tmd");
    if (old) list.Add(*old, "JETranslation/USER/tm_usr");
  }

  if (list.list().empty()) return report;
  if (!starter.IsServerAvailable(kUserDataConverterProgId)) {
    report.failures.push_back("P21UserDataConvert.Application: the converter is not installed");
    return report;
  }
  if (!starter.StartApplet(0, ToUtf16(list.list()))) {
    report.failures.push_back(
        "P21UserDataConvert.Application: the converter did not take the list");
    return report;
  }
  report.done = list.paths();
  return report;
}

}  // namespace pellam::tools::startup
