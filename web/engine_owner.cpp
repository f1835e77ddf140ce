#include "web/engine_owner.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "common/prefs/translation_engine_prefs_file.h"
#include "common/style/preferences_accessor.h"
#include "framework/engines/engine_config.h"
#include "framework/engines/translation_engine_locator.h"
#include "framework/engines/translation_engine_object_suite.h"
#include "framework/styles/style_store.h"
#include "interfaces/info_store.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/text/utf.h"

namespace pellam::web {
namespace {

constexpr char kPreferredPair[] = "English to Japanese";

std::mutex g_owner_mutex;

// A locator held between pages (guarded by the owner lock): while it lives
// the locator's process does, and each page's look-up skips its start, which
// cost a page a quarter of a second. Dropped when a look-up fails. Never
// destroyed: at exit the bus drops the references with this process.
std::optional<framework::TranslationEngineLocator>& HeldLocator() {
  static auto* locator = new std::optional<framework::TranslationEngineLocator>();
  return *locator;
}

// The last engine object of each engine server (by title), held between
// pages (guarded by the owner lock) so that the server's process stays up:
// a page then never waits for it to start. Never destroyed, as above.
std::map<std::u16string, ComPtr<IDispatch>>& HeldEngines() {
  static auto* engines = new std::map<std::u16string, ComPtr<IDispatch>>();
  return *engines;
}

// The pair asked for, else the preferred pair when the locator lists it,
// else its first pair: each with the engine configured for it.
framework::EngineSpecification ChooseEngine(const std::string& language_pair) {
  if (!HeldLocator()) HeldLocator().emplace();
  if (!language_pair.empty()) {
    framework::EngineSpecification found = framework::FindEngineForLanguagePair(language_pair);
    if (!found.empty()) return found;
  }
  const std::vector<std::u16string> pairs = HeldLocator()->GetLanguagePairs();
  if (pairs.empty()) throw CannotStartEngineException();
  const bool preferred_listed =
      std::find(pairs.begin(), pairs.end(), ToUtf16(kPreferredPair)) != pairs.end();
  framework::EngineSpecification found = framework::FindEngineForLanguagePair(
      preferred_listed ? std::string(kPreferredPair) : ToUtf8(pairs.front()));
  if (found.empty()) throw CannotStartEngineException();
  return found;
}

// The style the window of `cookie` chose for `pair`; empty (the default
// style) when the information server cannot be reached or has none.
std::u16string CurrentStyleName(long cookie, const std::u16string& pair) noexcept {
  try {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(u"P21InfoStore.IEInfoServer", &clsid))) return {};
    ComPtr<IIEInfoServer3> server;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IIEInfoServer3::kIid,
                                reinterpret_cast<void**>(server.GetAddressOf()))) ||
        !server) {
      return {};
    }
    const Bstr pair_text(pair);
    Bstr style;
    if (FAILED(server->get_CurrentStyleName(cookie, pair_text.Get(), style.Receive()))) {
      return {};
    }
    return std::u16string(BstrView(style.Get()));
  } catch (...) {
    return {};
  }
}

// Drops the dictionaries the engine no longer accepts; the stored style is
// not touched.
void RemoveInvalidDictionaries(PreferencesAccessor& prefs) {
  std::vector<std::u16string> kept;
  for (const std::u16string& entry : prefs.GetDictionaryList()) {
    try {
      prefs.ValidateDictionary(entry, nullptr);
      kept.push_back(entry);
    } catch (const HresultException&) {
    }
  }
  prefs.SetDictionaryList(kept);
}

void KeepMarkupHandling(PreferencesAccessor& prefs) {
  prefs.SetPreferenceA("HTML", "1");
  prefs.SetPreferenceA("SGML", "1");
}

void ApplyTranslationStyle(const framework::EngineSpecification& specification,
                           IDispatch* preferences, long cookie) {
  PreferencesAccessor prefs(preferences);
  KeepMarkupHandling(prefs);
  ProxyTranslationPrefFile own;
  DWORD local = 0;
  if (!own.ReadDWORD("StoreEngineConfigurationLocally", local)) {
    local = 0;
    own.SetDWORD("StoreEngineConfigurationLocally", 0);
  }
  const std::u16string pair = specification.GetLanguagePair();
  const std::u16string style = cookie != 0 ? CurrentStyleName(cookie, pair) : std::u16string();
  {
    TranslationEnginePrefsFile common(KEY_READ);
    RegKey own_key;
    HKEY store = common.key();
    if (local != 0) {
      own_key = own.OpenKey();
      store = own_key.get();
    }
    framework::LoadEnginePrefs(preferences, store, ToUtf8(specification.GetFullName()),
                               ToUtf8(style));
  }
  RemoveInvalidDictionaries(prefs);
  KeepMarkupHandling(prefs);
  prefs.Validate(nullptr);
}

}  // namespace

ProxyTranslationPrefFile::ProxyTranslationPrefFile()
    : PrefFile(kCompanyName, "Web Translator", "Translation Engine Preferences") {}

ComPtr<IDispatch> AcquireTranslationEngine(const std::string& language_pair, long style_cookie) {
  std::lock_guard lock(g_owner_mutex);
  try {
    const framework::EngineSpecification specification = ChooseEngine(language_pair);
    // Written only when it changes: a registry write costs a page more than
    // the read.
    const std::string pair = ToUtf8(specification.GetLanguagePair());
    if (ReadCurrentLanguagePair() != pair) {
      ProxyTranslationPrefFile().SetString("CurrentLanguagePair", pair);
    }
    framework::TranslationEngineObjectSuite suite(specification);
    ComPtr<IDispatch> engine = suite.GetEngine();
    ApplyTranslationStyle(specification, suite.GetPreferences().Get(), style_cookie);
    HeldEngines()[specification.GetFullName()] = engine;
    return engine;
  } catch (...) {
    HeldLocator().reset();
    HeldEngines().clear();
    throw CannotStartEngineException();
  }
}

std::string ReadCurrentLanguagePair() {
  std::string pair;
  return ProxyTranslationPrefFile().GetString("CurrentLanguagePair", pair) ? pair : std::string();
}

}  // namespace pellam::web
