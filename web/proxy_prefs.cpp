#include "web/proxy_prefs.h"

namespace pellam::web {
namespace {

constexpr std::u16string_view kKeyPath =
    u"Software\\Halvorn_Corp\\PellamV21\\Web Translator\\Proxy Server Preferences";

// Reads open the key for reading only and never create it: the proxy reads
// its settings for every request, and creating the key each time costs a
// registry write.
class Reader final : public RegistryInterface {
 public:
  RegKey OpenKey() override {
    std::optional<RegKey> key = RegKey::Open(HKEY_CURRENT_USER, kKeyPath, KEY_READ);
    return key ? std::move(*key) : RegKey();
  }
};

DWORD ReadNumber(std::string_view name, DWORD fallback) {
  Reader prefs;
  DWORD value = fallback;
  return prefs.ReadDWORD(name, value) ? value : fallback;
}

std::string ReadText(std::string_view name) {
  Reader prefs;
  std::string value;
  return prefs.GetString(name, value) ? value : std::string();
}

}  // namespace

HttpProxyMainPrefFile::HttpProxyMainPrefFile()
    : PrefFile("Halvorn_Corp", "Web Translator", "Proxy Server Preferences") {}

std::string ReadTranslationExcludeList() {
  return ReadText("WebTranslatorProxyExclude");
}

std::uint32_t ReadInitialPageTranslation() {
  return ReadNumber("InitialPageTranslation", kModeUntranslated);
}

OuterProxySettings ReadOuterProxySettings() {
  OuterProxySettings s;
  s.use = ReadNumber("GoThroughOuterProxy", 0) != 0;
  if (!s.use) return s;
  s.exclude = ReadText("OuterProxyExclude");
  s.name = ReadText("OuterProxyName");
  s.port = ReadNumber("OuterProxyPort", 80);
  s.own_port = ReadNumber("ProxyBasedTranslationPort", 8080);
  return s;
}

}  // namespace pellam::web
