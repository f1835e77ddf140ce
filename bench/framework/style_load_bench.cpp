// A stored style loaded into an engine server's preferences as a window
// does it: LoadEnginePrefs on a single-threaded apartment's thread, which
// reads the record from the registry and hands it to the preferences object
// in the JCt engine server. The argument is the record's number of entries
// (names of 12 characters, file URLs of 24 as values); "loaded" is 1 when
// the engine took the record. The goal: 10,000 entries in under 50 ms, and
// a record beyond the limits (1,000,000 entries) refused, loaded 0, well
// within a second. Runs on the session bus it is given: start it under
// scripts/sandbox.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/prefs/translation_engine_prefs_file.h"
#include "common/style/style_record.h"
#include "framework/styles/style_store.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/registry/reg_key.h"
#include "platform/storage/storage.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

constexpr std::string_view kTitle = "Pellam2020 J to Ct Translation Engine 11.0";
constexpr std::string_view kStyle = "Bench";

// The JCt engine's default preferences, made by its server; null when the
// server cannot be started.
ComPtr<IDispatch> EnginePreferences() {
  static const ComPtr<IDispatch> prefs = [] {
    ComPtr<IDispatch> made;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return made;
    RegisterEngineInterfaces();
    RegisterStorageIdl();
    const std::string command = std::string(PELLAM_BIN_DIR) + "/P21JCtTranslationEngine -RegServer";
    CLSID clsid{};
    ComPtr<ITranslationEngine3> engine;
    if (std::system(command.c_str()) != 0 ||
        FAILED(CLSIDFromProgID(u"P21JCtTranslationEngine.TranslationEngine", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, ITranslationEngine3::kIid,
                                reinterpret_cast<void**>(engine.GetAddressOf())))) {
      return made;
    }
    (void)engine->GetDefaultPreferences(made.GetAddressOf());
    return made;
  }();
  return prefs;
}

// Stores a record of `count` entries as the bench style of kTitle.
bool StoreRecord(int64_t count) {
  PreferenceTable::Entries entries;
  char name[48];
  char value[48];
  for (int64_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "Entry_%06lld", static_cast<long long>(i));
    std::snprintf(value, sizeof value, "file:///User%06lld.zdujct", static_cast<long long>(i));
    entries.emplace_hint(entries.end(), ToUtf16(name), ToUtf16(value));
  }
  const std::vector<BYTE> record = StyleRecord::Encode(entries);
  auto key = RegKey::Create(HKEY_CURRENT_USER,
                            std::u16string(kTranslationEnginePrefsKey) + u"\\" + ToUtf16(kTitle));
  return key && key->WriteBinary(ToUtf16(kStyle), record) == ERROR_SUCCESS;
}

void BM_LoadStoredStyle(benchmark::State& state) {
  const ComPtr<IDispatch> prefs = EnginePreferences();
  if (!prefs) {
    state.SkipWithError("the engine server cannot be started");
    return;
  }
  if (!StoreRecord(state.range(0))) {
    state.SkipWithError("the record cannot be stored");
    return;
  }
  ComPtr<ITranslationPreferences2> typed;
  if (FAILED(prefs.As(&typed)) || FAILED(typed->ClearAllPreferences())) {
    state.SkipWithError("the preferences cannot be cleared");
    return;
  }
  TranslationEnginePrefsFile key;
  for (auto _ : state) {
    framework::LoadEnginePrefs(prefs.Get(), key.key(), kTitle, kStyle);
  }
  Bstr first;
  state.counters["loaded"] =
      SUCCEEDED(typed->get_Preference(Bstr(u"Entry_000000").Get(), first.Receive())) ? 1 : 0;
}
BENCHMARK(BM_LoadStoredStyle)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace pellam
