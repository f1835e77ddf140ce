// The state bits of each host: 1 the host (application and version) is
// present, 2 the add-in is registered in it, 4 the registration is recorded
// (for 2000-2003 entries the profile says so and the add-in's server
// exists; for 2007 and later set together with bit 0). Every state
// starts from the seed: 1 under the "ScreenShot" switch, else 0. The
// browser context menu answers -1 (no configuration), 0 or 1.
//
// Reads the registry and the file system only, except GetTaroState, which
// records its result in the profile ("Taro"). One thread at a time.
#pragma once

#include "addins/addin_configuration.h"
#include "addins/addin_profile.h"

namespace pellam::addins {

class HostState {
 public:
  HostState(const AddinConfiguration& config, const AddinProfile& profile, bool screenshot)
      : config_(config), profile_(profile), seed_(screenshot ? 1 : 0) {}

  // The entry's bits; 2007-2019 entries include the VSTO load state.
  int EntryState(const HostEntry& entry) const;
  // 0 for a number outside 5-36.
  int EntryState(int host) const;
  // OR of the application's 2019, 2016, 2013, 2010 and 2007 entries.
  int AppState(OfficeApp app) const;
  // 2 when the application's VSTO add-in key loads at start (LoadBehavior 3).
  int VstoLoadState(OfficeApp app) const;

  int TaroState() const;
  bool HasTaroProgId() const;
  // `code` (Acrobat) or `version` (Reader) -1 asks for any version.
  int AcrobatState(int code) const;
  int ReaderState(int version) const;
  int ContextMenuState() const;

 private:
  int AdobeState(const std::string& plugin, const std::string& install_path,
                 std::string_view program, int asked, int detected) const;

  const AddinConfiguration& config_;
  const AddinProfile& profile_;
  int seed_;
};

// HKCU "Software\Microsoft\Office\<App>\Addins\P21<App>2010AddIn": the VSTO
// add-in's key, shared by the 2007-2019 entries of one application.
std::string VstoAddinKey(OfficeApp app);

}  // namespace pellam::addins
