// The engine owner: hands a connection the translation engine for a
// language pair and style cookie. Each call looks the engine up anew (the
// pair asked for, else "English to Japanese", else the locator's first
// pair), starts it with its default preferences, loads the style the
// browser window of the cookie chose (from the information server; the
// default style without a cookie or an answer), leaves out the style's
// dictionaries that no longer validate and keeps markup handling on. The
// pair used is remembered as "CurrentLanguagePair" for command URLs that
// name none. Styles are only read, from the common store or, when
// "StoreEngineConfigurationLocally" is set, from the proxy's own section.
// The locator and the last engine of each engine server are held between
// pages, so that their processes stay up (a page never waits for one to
// start); a failure drops them.
//
// Threading: any thread of the multithreaded apartment; one call at a time
// (a process-wide lock), while the translations themselves run in parallel.
// Not guaranteed: the engine server still runs when the engine is used.
#pragma once

#include <string>

#include "common/prefs/pref_file.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/com_ptr.h"

struct IDispatch;

namespace pellam::web {

class CannotStartEngineException : public HresultException {
 public:
  CannotStartEngineException() : HresultException(E_FAIL) {}
};

// "Web Translator\Translation Engine Preferences": the pair last used and
// whether the proxy keeps styles of its own; its subkeys are then the style
// store.
class ProxyTranslationPrefFile final : public PrefFile {
 public:
  ProxyTranslationPrefFile();
};

// The engine with the user's style set, one reference for the caller.
// Raises CannotStartEngineException on any failure.
ComPtr<IDispatch> AcquireTranslationEngine(const std::string& language_pair, long style_cookie);

// The pair the last engine was chosen for; empty when none is stored.
std::string ReadCurrentLanguagePair();

}  // namespace pellam::web
