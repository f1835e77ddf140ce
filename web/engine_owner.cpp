#include "web/engine_owner.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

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
#include "platform/com/transport/com_transport.h"
#include "platform/sys/event.h"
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

// An engine choice: the specification and what a page reads of it (each
// getter is a call to another process).
struct EngineChoice {
  framework::EngineSpecification specification;
  std::u16string title;
  std::u16string pair;
  std::u16string target_language;
};

// The choice made for each pair asked for (guarded by the owner lock).
// Never destroyed, as above.
std::map<std::string, EngineChoice>& HeldChoices() {
  static auto* choices = new std::map<std::string, EngineChoice>();
  return *choices;
}

// The pair asked for, else the preferred pair when the locator lists it,
// else its first pair: each with the engine configured for it.
framework::EngineSpecification FindEngine(const std::string& language_pair) {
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

// The choice for `language_pair`, made once and held.
const EngineChoice& ChooseEngine(const std::string& language_pair) {
  auto held = HeldChoices().find(language_pair);
  if (held == HeldChoices().end()) {
    framework::EngineSpecification specification = FindEngine(language_pair);
    EngineChoice choice{specification, specification.GetFullName(),
                        specification.GetLanguagePair(), specification.GetTargetLanguage()};
    held = HeldChoices().emplace(language_pair, std::move(choice)).first;
  }
  return held->second;
}

}  // namespace

// What a page's translation depends on beyond the engine's defaults, and
// the engine prepared with it. Guarded by the owner lock.
struct PreparedEngine {
  std::u16string title;  // the engine's full name
  std::u16string target_language;
  std::u16string style;
  bool local_store = false;  // styles from the proxy's own section
  std::vector<std::string> record_titles;
  std::vector<std::optional<std::vector<BYTE>>> records;  // as read, by title
  std::vector<std::u16string> dictionaries;               // as the style listed them
  std::vector<bool> valid;                                // which of them validated
  ComPtr<IDispatch> engine;
  ComPtr<IDispatch> preferences;
  std::shared_ptr<Event> server_gone;  // set once the engine server left
  bool leased = false;
  std::uint64_t last_used = 0;
};

namespace {

// A few engines per style and connection load; least recently used go first.
constexpr std::size_t kMaxPreparedEngines = 8;

std::list<std::shared_ptr<PreparedEngine>>& PreparedEngines() {
  static auto* engines = new std::list<std::shared_ptr<PreparedEngine>>();
  return *engines;
}

std::uint64_t g_use_count = 0;  // guarded by the owner lock

bool ServerGone(const PreparedEngine& prepared) {
  return prepared.server_gone && prepared.server_gone->Wait(0);
}

// Drops engines whose server left, and unleased ones beyond the bound,
// least recently used first.
void TrimPreparedEngines() {
  auto& engines = PreparedEngines();
  engines.remove_if([](const auto& prepared) { return ServerGone(*prepared); });
  while (engines.size() > kMaxPreparedEngines) {
    auto oldest = engines.end();
    for (auto it = engines.begin(); it != engines.end(); ++it) {
      if (!(*it)->leased && (oldest == engines.end() || (*it)->last_used < (*oldest)->last_used)) {
        oldest = it;
      }
    }
    if (oldest == engines.end()) return;
    engines.erase(oldest);
  }
}

std::vector<std::optional<std::vector<BYTE>>> ReadRecords(const std::vector<std::string>& titles,
                                                          HKEY store, const std::u16string& style) {
  std::vector<std::optional<std::vector<BYTE>>> records;
  for (const std::string& title : titles) {
    records.push_back(framework::ReadStyleRecord(store, title, ToUtf8(style)));
  }
  return records;
}

std::vector<bool> ValidateDictionaries(const PreferencesAccessor& prefs,
                                       const std::vector<std::u16string>& dictionaries) {
  std::vector<bool> valid;
  for (const std::u16string& entry : dictionaries) {
    try {
      prefs.ValidateDictionary(entry, nullptr);
      valid.push_back(true);
    } catch (const HresultException&) {
      valid.push_back(false);
    }
  }
  return valid;
}

// Whether `prepared` was prepared for these inputs (its dictionaries are
// checked apart, by StillServes).
bool KeyMatches(const PreparedEngine& prepared, const std::u16string& style, bool local_store,
                HKEY store) {
  return prepared.style == style && prepared.local_store == local_store &&
         ReadRecords(prepared.record_titles, store, style) == prepared.records;
}

// Whether a held engine's server is still there and its style's
// dictionaries validate as they did. Its calls go to the engine server, so
// it runs outside the owner lock, on a leased engine. The bus is asked
// afresh: the news of a server that just left may not have reached the
// held watch yet.
bool StillServes(const PreparedEngine& prepared) noexcept {
  try {
    const std::shared_ptr<Event> gone = ComTransport::Get().WatchOwner(prepared.engine.Get());
    if (gone && gone->Wait(0)) return false;
    return ValidateDictionaries(PreferencesAccessor(prepared.preferences.Get()),
                                prepared.dictionaries) == prepared.valid;
  } catch (...) {
    return false;
  }
}

void KeepMarkupHandling(PreferencesAccessor& prefs) {
  prefs.SetPreferenceA("HTML", "1");
  prefs.SetPreferenceA("SGML", "1");
}

// A fresh engine with the style loaded, its dictionaries that no longer
// validate left out of its preferences (the stored style is not touched).
std::shared_ptr<PreparedEngine> Prepare(const EngineChoice& choice, const std::u16string& style,
                                        bool local_store, HKEY store) {
  auto prepared = std::make_shared<PreparedEngine>();
  framework::TranslationEngineObjectSuite suite(choice.specification);
  prepared->engine = suite.GetEngine();
  prepared->preferences = suite.GetPreferences();
  prepared->server_gone = ComTransport::Get().WatchOwner(prepared->engine.Get());
  prepared->title = choice.title;
  prepared->target_language = choice.target_language;
  prepared->style = style;
  prepared->local_store = local_store;
  IDispatch* const preferences = prepared->preferences.Get();
  PreferencesAccessor prefs(preferences);
  KeepMarkupHandling(prefs);
  prepared->record_titles = framework::StyleRecordTitles(preferences, ToUtf8(choice.title));
  // Read before loading: a record changed in between differs from the key
  // on the next page, which then prepares afresh.
  prepared->records = ReadRecords(prepared->record_titles, store, style);
  framework::LoadEnginePrefs(preferences, store, ToUtf8(choice.title), ToUtf8(style));
  prepared->dictionaries = prefs.GetDictionaryList();
  prepared->valid = ValidateDictionaries(prefs, prepared->dictionaries);
  std::vector<std::u16string> kept;
  for (std::size_t i = 0; i < prepared->dictionaries.size(); ++i) {
    if (prepared->valid[i]) kept.push_back(prepared->dictionaries[i]);
  }
  prefs.SetDictionaryList(kept);
  KeepMarkupHandling(prefs);
  prefs.Validate(nullptr);
  return prepared;
}

// An engine for the choice and the cookie's style, leased: a held one
// whose inputs match and that is free (true), else a fresh one, then held
// (false).
std::pair<std::shared_ptr<PreparedEngine>, bool> LeasePreparedEngine(const EngineChoice& choice,
                                                                     long cookie) {
  ProxyTranslationPrefFile own;
  DWORD local = 0;
  if (!own.ReadDWORD("StoreEngineConfigurationLocally", local)) {
    local = 0;
    own.SetDWORD("StoreEngineConfigurationLocally", 0);
  }
  const std::u16string style = cookie != 0 ? CurrentStyleName(cookie, choice.pair) : std::u16string();
  TranslationEnginePrefsFile common(KEY_READ);
  RegKey own_key;
  HKEY store = common.key();
  if (local != 0) {
    own_key = own.OpenKey();
    store = own_key.get();
  }
  TrimPreparedEngines();
  std::shared_ptr<PreparedEngine> found;
  auto& engines = PreparedEngines();
  for (auto it = engines.begin(); it != engines.end() && !found;) {
    PreparedEngine& prepared = **it;
    if (prepared.leased || prepared.title != choice.title) {
      ++it;
    } else if (KeyMatches(prepared, style, local != 0, store)) {
      found = *it;
    } else if (prepared.style == style && prepared.local_store == (local != 0)) {
      // Its style record changed: it will not match again.
      it = engines.erase(it);
    } else {
      ++it;
    }
  }
  const bool held = found != nullptr;
  if (!held) {
    found = Prepare(choice, style, local != 0, store);
    engines.push_back(found);
  }
  found->leased = true;
  found->last_used = ++g_use_count;
  TrimPreparedEngines();
  return {found, held};
}

void ReleaseAll() {
  HeldLocator().reset();
  HeldChoices().clear();
  PreparedEngines().clear();
}

}  // namespace

ProxyTranslationPrefFile::ProxyTranslationPrefFile()
    : PrefFile(kCompanyName, "Web Translator", "Translation Engine Preferences") {}

EngineLease::EngineLease(std::shared_ptr<PreparedEngine> prepared)
    : prepared_(std::move(prepared)) {}

EngineLease::~EngineLease() {
  if (!prepared_) return;
  std::lock_guard lock(g_owner_mutex);
  prepared_->leased = false;
  if (discard_ || std::uncaught_exceptions() > exceptions_) PreparedEngines().remove(prepared_);
  TrimPreparedEngines();
}

const ComPtr<IDispatch>& EngineLease::engine() const {
  return prepared_->engine;
}

const std::u16string& EngineLease::target_language() const {
  return prepared_->target_language;
}

EngineLease AcquireTranslationEngine(const std::string& language_pair, long style_cookie) {
  // A held engine is checked after the lock (StillServes); one that fails
  // is dropped and the look-up runs again, until a fresh one is prepared.
  for (;;) {
    std::shared_ptr<PreparedEngine> prepared;
    bool held = false;
    {
      std::lock_guard lock(g_owner_mutex);
      // A held choice may name an engine whose server is gone for good:
      // after a failure with one, the page tries once more from a fresh
      // look-up.
      for (bool retry = HeldChoices().contains(language_pair); !prepared; retry = false) {
        try {
          const EngineChoice& choice = ChooseEngine(language_pair);
          // Written only when it changes: a registry write costs a page
          // more than the read.
          const std::string pair = ToUtf8(choice.pair);
          if (ReadCurrentLanguagePair() != pair) {
            ProxyTranslationPrefFile().SetString("CurrentLanguagePair", pair);
          }
          std::tie(prepared, held) = LeasePreparedEngine(choice, style_cookie);
        } catch (...) {
          ReleaseAll();
          if (!retry) throw CannotStartEngineException();
        }
      }
    }
    EngineLease lease(std::move(prepared));
    if (!held || StillServes(*lease.prepared_)) return lease;
    lease.Discard();
  }
}

void ReleaseHeldEngines() {
  std::lock_guard lock(g_owner_mutex);
  ReleaseAll();
}

std::string ReadCurrentLanguagePair() {
  std::string pair;
  return ProxyTranslationPrefFile().GetString("CurrentLanguagePair", pair) ? pair : std::string();
}

}  // namespace pellam::web
