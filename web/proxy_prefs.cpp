/*
 * Serves the proxy's registry settings from a shared snapshot that is reread once it is a second
 * old or the generation counter has moved. Most page settings are copied out of what Current
 * returns, while the taskbar, connection limit, tunnel port and home host readers build a Reader
 * and go to the registry at each call. Opening a key through HttpProxyMainPrefFile bumps the
 * counter and closing it does so again, which outdates snapshots taken before.
 */
#include "web/proxy_prefs.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "common/prefs/product_key.h"

namespace pellam::web {
namespace {

constexpr std::u16string_view kKeyPath =
    u"Software\\" PELLAM_PRODUCT_PATH "\\Web Translator\\Proxy Server Preferences";
constexpr auto kFreshFor = std::chrono::seconds(1);

// Bumped by every use of HttpProxyMainPrefFile in this process.
std::atomic<std::uint64_t> g_generation{0};

// Reads open the key for reading only and never create it.
class Reader final : public RegistryInterface {
 public:
  RegKey OpenKey() override {
    std::optional<RegKey> key = RegKey::Open(HKEY_CURRENT_USER, kKeyPath, KEY_READ);
    return key ? std::move(*key) : RegKey();
  }

  DWORD Number(std::string_view name, DWORD fallback) {
    DWORD value = fallback;
    return ReadDWORD(name, value) ? value : fallback;
  }
  std::string Text(std::string_view name) {
    std::string value;
    return GetString(name, value) ? value : std::string();
  }
};

struct Settings {
  OuterProxySettings outer;
  std::uint32_t initial_page_translation = kModeUntranslated;
  std::string translation_exclude;
  bool proxy_enabled = false;
  std::uint64_t generation = 0;
  std::chrono::steady_clock::time_point read_at;
};

// The caller loads the generation before any value is read, so a write that lands midway leaves
// the snapshot with an old number and Current rejects it next time.
Settings ReadSettings(std::uint64_t generation) {
  Reader prefs;
  Settings s;
  s.generation = generation;
  s.read_at = std::chrono::steady_clock::now();
  s.outer.use = prefs.Number("GoThroughOuterProxy", 0) != 0;
  // Without an outer proxy the struct's defaults stand: empty strings, port 80 and own port 8080,
  // whatever the registry holds.
  if (s.outer.use) {
    s.outer.exclude = prefs.Text("OuterProxyExclude");
    s.outer.name = prefs.Text("OuterProxyName");
    s.outer.port = prefs.Number("OuterProxyPort", 80);
    s.outer.own_port = prefs.Number("ProxyBasedTranslationPort", 8080);
  }
  s.initial_page_translation = prefs.Number("InitialPageTranslation", kModeUntranslated);
  s.translation_exclude = prefs.Text("WebTranslatorProxyExclude");
  s.proxy_enabled = prefs.Number("ProxyEnabled", 0) != 0;
  return s;
}

std::shared_ptr<const Settings> Current() {
  static std::mutex mutex;
  static std::shared_ptr<const Settings> current;
  const std::uint64_t generation = g_generation.load();
  {
    std::lock_guard lock(mutex);
    if (current && current->generation == generation &&
        std::chrono::steady_clock::now() - current->read_at < kFreshFor) {
      return current;
    }
  }
  // The registry is read with the lock released, so threads that find the snapshot stale together
  // may each read it. The last to store wins; if its generation is behind, the next call reads
  // again.
  auto fresh = std::make_shared<const Settings>(ReadSettings(generation));
  std::lock_guard lock(mutex);
  current = fresh;
  return fresh;
}

}  // namespace

HttpProxyMainPrefFile::HttpProxyMainPrefFile()
    : PrefFile(kCompanyName, "Web Translator", "Proxy Server Preferences") {}

RegKey HttpProxyMainPrefFile::OpenKey() {
  // With the counter at 4, opening makes it 5 and closing 6: a snapshot read between the two
  // carries 5 and is dropped after the close.
  ++g_generation;
  return PrefFile::OpenKey();
}

void HttpProxyMainPrefFile::CloseKey(RegKey key) {
  PrefFile::CloseKey(std::move(key));
  // Also after the write, so that no read made meanwhile is kept.
  ++g_generation;
}

std::string ReadTranslationExcludeList() {
  return Current()->translation_exclude;
}

bool ReadProxyEnabled() {
  return Current()->proxy_enabled;
}

std::uint32_t ReadInitialPageTranslation() {
  return Current()->initial_page_translation;
}

OuterProxySettings ReadOuterProxySettings() {
  return Current()->outer;
}

bool ReadTaskBarIconShown() {
  bool shown = true;
  return Reader().GetBool("ProxyPrefs_TaskBarIcon", shown) ? shown : true;
}

std::uint32_t ReadMaxConnections() {
  return Reader().Number("ProxyPrefs_MaxConnections", 0);
}

std::string ReadTunnelPorts() {
  return Reader().Text("ProxyPrefs_TunnelPorts");
}

std::string ReadHomeHost() {
  const std::string host = Reader().Text("ProxyPrefs_HomeHost");
  return host.empty() ? "localhost" : host;
}

}  // namespace pellam::web
