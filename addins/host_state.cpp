/*
 * Works out a small bit mask for a host from the configuration, the profile, the registry and
 * files on disk. Host states begin with the seed and only gain bits, so a seeded bit 1 survives
 * whatever is found, except where the browser menu answers -1. Old Office entries are judged by
 * server files and the profile, newer ones by class registration and the VSTO key. Results are not
 * kept, so callers can ask again after a change.
 */
#include "addins/host_state.h"

#include "addins/host_probes.h"
#include "common/prefs/product_key.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

bool KeyOpens(HKEY root, const std::string& key) {
  return RegKey::Open(root, ToUtf16(key)).has_value();
}

}  // namespace

std::string VstoAddinKey(OfficeApp app) {
  const std::string name(OfficeAppName(app));
  return "Software\\Microsoft\\Office\\" + name + "\\Addins\\P21" + name + "2010AddIn";
}

int HostState::VstoLoadState(OfficeApp app) const {
  auto key = RegKey::Open(HKEY_CURRENT_USER, ToUtf16(VstoAddinKey(app)));
  // Only LoadBehavior 3 counts: a missing value, or 2 for an add-in that is not loaded, gives 0.
  return key && key->ReadDword(u"LoadBehavior") == 3u ? 2 : 0;
}

int HostState::EntryState(const HostEntry& entry) const {
  int state = seed_;
  // Which column of the 2007-2016 ProgIDs the entry's host ProgID is in:
  // 1 (2016, and so 2019), 2-4 (2013, 2010, 2007), or none (2000-2003).
  int column = 0;
  for (int step = 1; step <= 4 && column == 0; ++step) {
    for (int app = 0; app < 4; ++app) {
      if (config_.host_progids[app][step] == entry.host_progid) {
        column = step;
        break;
      }
    }
  }
  if (column == 0) {
    if (!entry.addin_file.empty() && IsProgIdServerPresent(entry.host_progid) &&
        (entry.install_root_key.empty() || KeyOpens(HKEY_LOCAL_MACHINE, entry.install_root_key))) {
      state |= 1;
    }
    // Bit 2 is looked for only inside this test, so an old entry never shows 2 without 4: a
    // leftover Addins key with a zero profile value does not count as registered.
    if (profile_.ReadInt(entry.profile_entry) != 0 && IsProgIdServerPresent(entry.addin_progid)) {
      state |= 4;
      if (KeyOpens(HKEY_CURRENT_USER, entry.addins_key + "\\" + entry.addin_progid)) state |= 2;
    }
    return state;
  }
  if (ProgIdHasClass(entry.host_progid)) {
    // Of the 2016 and the 2019 entries exactly one is present.
    const bool is_2019_entry = entry.install_root_key == kClickToRunKey;
    // On a 2019 Click-to-Run machine the 2019 entry compares true with true and gains 1 | 4 = 5,
    // while the 2016 entry compares false with true and gains nothing; columns 2 to 4 skip the
    // comparison.
    if (column != 1 || is_2019_entry == IsClickToRun2019()) state |= 1 | 4;
  }
  // The load state is added even when the host's class is missing, so bit 2 can be set without bit
  // 1.
  return entry.is_vsto() ? state | VstoLoadState(entry.app) : state;
}

int HostState::EntryState(int host) const {
  const auto entry = config_.Entry(host);
  return entry ? EntryState(*entry) : 0;
}

int HostState::AppState(OfficeApp app) const {
  int state = 0;
  for (int version : {2019, 2016, 2013, 2010, 2007}) state |= EntryState(HostNumber(app, version));
  return state;
}

bool HostState::HasTaroProgId() const {
  for (const std::string& progid : config_.taro_progids) {
    if (!progid.empty()) return true;
  }
  return false;
}

int HostState::TaroState() const {
  int state = seed_;
  if (!config_.taro.empty()) {
    for (int i = 3; i >= 0; --i) {
      if (IsProgIdServerPresent(config_.taro_progids[i])) {
        state |= 1;
        break;
      }
    }
  }
  if (state & 1) {
    // The Ichitaro add-in writes this value itself when it is installed.
    auto key =
        RegKey::Open(HKEY_CURRENT_USER, AddinProfile::ProgramKey() + u"\\IchiTaro", KEY_ALL_ACCESS);
    if (key && key->ReadDword(u"Installed").value_or(0) != 0) state |= 2;
  }
  // Written on each call: a state of 3 records taro_version, and once either bit is missing the
  // recorded value goes back to 0.
  profile_.WriteInt("Taro", (state & 3) == 3 ? config_.taro_version : 0);
  return state;
}

int HostState::AdobeState(const std::string& plugin, const std::string& install_path,
                          std::string_view program, int asked, int detected) const {
  int state = seed_;
  if (plugin.empty()) return state;
  if (!install_path.empty() && PathExists(JoinPath(install_path, program))) state |= 1;
  // A version mismatch blocks only the plug-in bit: asked 9 with 10 detected can still give 1, but
  // not 3.
  if ((asked < 0 || asked == detected) && !install_path.empty() &&
      PathExists(JoinPath(JoinPath(install_path, "plug_ins"), plugin))) {
    state |= 2;
  }
  return state;
}

int HostState::AcrobatState(int code) const {
  return AdobeState(config_.acrobat_api, config_.acrobat_path, "ACROBAT.EXE", code,
                    config_.acrobat_code);
}

int HostState::ReaderState(int version) const {
  return AdobeState(config_.reader_api, config_.reader_path, "ACRORD32.EXE", version,
                    config_.reader_version);
}

int HostState::ContextMenuState() const {
  int state = seed_;
  if (!IsProgIdServerPresent("P21WebTranslator.Application")) return state;
  // The -1 returned here has all bits set, so a caller must compare with -1 before testing bit 1.
  if (!KeyOpens(HKEY_LOCAL_MACHINE,
                "SOFTWARE\\" PELLAM_PRODUCT_PATH "\\AddinManager\\IEContextMenu")) {
    return -1;
  }
  auto browser = RegKey::Open(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Internet Explorer");
  if (!browser) return state;
  const auto version = browser->ReadString(u"Version");
  if (version && !version->empty() && (*version)[0] >= u'4' && (*version)[0] <= u'9') state |= 1;
  return state;
}

}  // namespace pellam::addins
