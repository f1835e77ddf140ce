// The proxy's own settings, "Web Translator\Proxy Server Preferences" of
// the user's registry. The proxy asks for them at every request; they are
// read from the registry at most once a second (a registry read per request
// cost the proxy a fifth of its time), so a change another program makes
// counts within a second, and one made here through HttpProxyMainPrefFile
// counts at once. Each value is its default when missing or of another type.
// Threading: any thread.
#pragma once

#include <cstdint>
#include <string>

#include "common/prefs/pref_file.h"

namespace pellam::web {

// Writes (and reads) the settings; every use makes the next read fresh.
class HttpProxyMainPrefFile : public PrefFile {
 public:
  HttpProxyMainPrefFile();
  RegKey OpenKey() override;
  void CloseKey(RegKey key) override;
};

// Translation modes, the four-character codes the settings keep.
inline constexpr std::uint32_t kModeUntranslated = 0x45;         // 'E'
inline constexpr std::uint32_t kModeWholePage = 0x4A;            // 'J'
inline constexpr std::uint32_t kModeInterlinear = 0x42;          // 'B'
inline constexpr std::uint32_t kModeHeadsAndAnchors = 0x486E41;  // 'HnA'
inline constexpr std::uint32_t kModeLast = 0x4C415354;           // 'LAST'

struct OuterProxySettings {
  bool use = false;
  std::string exclude;
  std::string name;
  std::uint32_t port = 80;
  std::uint32_t own_port = 8080;  // ProxyBasedTranslationPort
};

std::string ReadTranslationExcludeList();
// Whether frames of a translated page come back through the proxy
// ("ProxyEnabled", default false).
bool ReadProxyEnabled();
std::uint32_t ReadInitialPageTranslation();
// The exclusion list is read only when the outer proxy is in use.
OuterProxySettings ReadOuterProxySettings();
// Whether the taskbar icon shows while the proxy runs
// ("ProxyPrefs_TaskBarIcon", default true); read from the registry at each
// call, not kept.
bool ReadTaskBarIconShown();
// The most browser connections served at once ("ProxyPrefs_MaxConnections",
// default 0: as many as the process's descriptors allow); read at each call.
std::uint32_t ReadMaxConnections();
// The ports other than 443 that HTTPS tunnels may reach
// ("ProxyPrefs_TunnelPorts", numbers separated by blanks or commas; default
// none); read at each call.
std::string ReadTunnelPorts();
// The host the toolbar's home button opens ("ProxyPrefs_HomeHost", default
// "localhost"); read at each call.
std::string ReadHomeHost();

}  // namespace pellam::web
