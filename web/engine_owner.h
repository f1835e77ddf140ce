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
// The locator and the engine chosen for each pair are held between pages,
// and so are a few prepared engines (least recently used dropped first),
// each for one engine, style name, exact style record and set of valid
// dictionaries: a page whose inputs match one takes it without loading the
// style again; any difference prepares a fresh one. An engine serves one
// page at a time; one whose server left is dropped. A failure drops all.
//
// Threading: any thread of the multithreaded apartment; one call at a time
// (a process-wide lock), while the translations themselves run in parallel.
// Not guaranteed: the engine server still runs when the engine is used; a
// user dictionary's words changed under the same name and style reach a
// held engine only as the engine server itself rereads them.
#pragma once

#include <exception>
#include <memory>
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

struct PreparedEngine;

// An engine prepared for a page, this connection's until the lease ends;
// then it goes back to the owner for the next page with the same inputs.
class EngineLease {
 public:
  EngineLease(EngineLease&&) noexcept = default;
  EngineLease& operator=(EngineLease&&) = delete;
  ~EngineLease();

  const ComPtr<IDispatch>& engine() const;
  // The target language of the engine's specification ("Japanese").
  const std::u16string& target_language() const;
  // The engine is not handed on (its page did not end cleanly). A lease
  // that ends by an exception does the same.
  void Discard() { discard_ = true; }

 private:
  friend EngineLease AcquireTranslationEngine(const std::string&, long);
  explicit EngineLease(std::shared_ptr<PreparedEngine> prepared);

  std::shared_ptr<PreparedEngine> prepared_;
  int exceptions_ = std::uncaught_exceptions();
  bool discard_ = false;
};

// The engine with the user's style set.
// Raises CannotStartEngineException on any failure.
EngineLease AcquireTranslationEngine(const std::string& language_pair, long style_cookie);

// Lets go of the held locator, choices and prepared engines (engines still
// leased go when their lease ends). For the proxy's end.
void ReleaseHeldEngines();

// The pair the last engine was chosen for; empty when none is stored.
std::string ReadCurrentLanguagePair();

}  // namespace pellam::web
