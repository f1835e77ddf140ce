// The exported functions of a stand-in script library: "SChTChSDK"
// (Simplified to Traditional, with LoadCooperateEngine) or "TChSChSDK"
// (Traditional to Simplified), built from this file with
// PELLAM_SCRIPT_CONFIG naming the OpenCC configuration that converts
// character by character and PELLAM_SCRIPT_PHRASE_CONFIG the one that also
// replaces phrases (the last switch of SetTranslationOption3 chooses it per
// instance). Each call runs under the library's lock and answers a result
// code (see sdk_exports.h).
#include <map>
#include <mutex>
#include <set>
#include <type_traits>

#include "standins/common/sdk_call.h"
#include "standins/common/sdk_exports.h"
#include "standins/common/sdk_session.h"
#include "standins/common/sdk_text.h"
#include "standins/script/script_converter.h"

#define PELLAM_SDK_EXPORT extern "C" __attribute__((visibility("default")))

namespace pellam::standins {
namespace {

constexpr size_t kMaxTextUnits = 4095;
constexpr size_t kMaxFolderBytes = 4096;

struct ScriptSession {
  ScriptConverter characters{PELLAM_SCRIPT_CONFIG};
  ScriptConverter phrases{PELLAM_SCRIPT_PHRASE_CONFIG};
  std::map<uint32_t, int> open_counts;   // an instance ends with its last close
  std::set<uint32_t> replacing_phrases;  // instances whose phrase switch is on
};

std::mutex g_lock;
SdkSession<ScriptSession> g_session;

ScriptSession& Session() {
  return g_session.Get();
}

ScriptSession& SessionWithKey(uint32_t key) {
  ScriptSession& session = Session();
  if (!session.open_counts.contains(key)) throw SdkError(kUnknownKey, "no engine under the key");
  return session;
}

}  // namespace
}  // namespace pellam::standins

using namespace pellam::standins;

// The dictionary folders are accepted and not used: the conversion tables are
// OpenCC's installed ones.
PELLAM_SDK_EXPORT int32_t StartSession(const char16_t* base_folder,
                                       const char16_t* technical_folders,
                                       const char16_t* cooperating_library,
                                       const char16_t* cooperating_folder) {
  return GuardedCall(g_lock, [&] {
    for (const char16_t* text :
         {base_folder, technical_folders, cooperating_library, cooperating_folder}) {
      ReadOptionalText(text, kMaxFolderBytes);
    }
    g_session.Start();
  });
}

PELLAM_SDK_EXPORT int32_t EndSession() {
  return GuardedCall(g_lock, [] { g_session.End(); });
}

PELLAM_SDK_EXPORT int32_t OpenEngine(uint32_t key) {
  return GuardedCall(g_lock, [&] {
    int& count = Session().open_counts[key];
    return ++count == 1 ? kOk : kAlreadyOpen;
  });
}

PELLAM_SDK_EXPORT int32_t CloseEngineM(uint32_t key) {
  return GuardedCall(g_lock, [&] {
    ScriptSession& session = SessionWithKey(key);
    if (--session.open_counts[key] == 0) {
      session.open_counts.erase(key);
      session.replacing_phrases.erase(key);
    }
  });
}

PELLAM_SDK_EXPORT int32_t SetBasicDictPathM(uint32_t key, const char* folder) {
  return GuardedCall(g_lock, [&] {
    SessionWithKey(key);
    ReadAnsi(folder, kMaxFolderBytes);
  });
}

// Only the last switch, phrase replacement, changes a script conversion.
PELLAM_SDK_EXPORT int32_t SetTranslationOption3(uint32_t key, int32_t, int32_t, int32_t, int32_t,
                                                int32_t, int32_t, int32_t, int32_t,
                                                int32_t phrases) {
  return GuardedCall(g_lock, [&] {
    ScriptSession& session = SessionWithKey(key);
    if (phrases != 0) {
      session.replacing_phrases.insert(key);
    } else {
      session.replacing_phrases.erase(key);
    }
  });
}

PELLAM_SDK_EXPORT int32_t SimpleTransSentM(uint32_t key, const char16_t* text, char16_t* output,
                                           int32_t output_size, int32_t) {
  return GuardedCall(g_lock, [&] {
    ClearText(output, output_size);
    const ScriptSession& session = SessionWithKey(key);
    const ScriptConverter& converter =
        session.replacing_phrases.contains(key) ? session.phrases : session.characters;
    const std::u16string_view source = ReadText(text, kMaxTextUnits);
    SdkTrace::NoteSentence(source);
    WriteText(converter.Convert(source), output, output_size);
  });
}

PELLAM_SDK_EXPORT int32_t ExtractSentenceWM(uint32_t key, const char16_t* text, char16_t* output,
                                            int32_t output_size, int32_t* used) {
  return GuardedCall(g_lock, [&] {
    ClearText(output, output_size);
    SessionWithKey(key);
    ExtractFirstSentence(text, kMaxTextUnits, output, output_size, used);
  });
}

namespace sdk = pellam::standins::sdk;
static_assert(std::is_same_v<decltype(&StartSession), sdk::StartSessionFn>);
static_assert(std::is_same_v<decltype(&EndSession), sdk::EndSessionFn>);
static_assert(std::is_same_v<decltype(&OpenEngine), sdk::OpenEngineFn>);
static_assert(std::is_same_v<decltype(&CloseEngineM), sdk::CloseEngineMFn>);
static_assert(std::is_same_v<decltype(&SetBasicDictPathM), sdk::SetBasicDictPathMFn>);
static_assert(std::is_same_v<decltype(&SetTranslationOption3), sdk::SetTranslationOption3Fn>);
static_assert(std::is_same_v<decltype(&SimpleTransSentM), sdk::SimpleTransSentMFn>);
static_assert(std::is_same_v<decltype(&ExtractSentenceWM), sdk::ExtractSentenceWMFn>);

#ifdef PELLAM_SCRIPT_WITH_COOPERATE
// The cooperating engine (a Traditional Chinese to Japanese library) plays no
// part in script conversion here; the call only checks its arguments.
PELLAM_SDK_EXPORT int32_t LoadCooperateEngine(const char16_t* library, const char16_t* folder) {
  return GuardedCall(g_lock, [&] {
    Session();
    ReadText(library, kMaxFolderBytes);
    ReadText(folder, kMaxFolderBytes);
  });
}
static_assert(std::is_same_v<decltype(&LoadCooperateEngine), sdk::LoadCooperateEngineFn>);
#endif
