// CachedPreferences: a translation style as one job reads it. Stands in front
// of a client's preferences object (often in another process) and asks it for
// each preference and each dictionary-kind answer once; later reads are
// answered from memory. Writes, clears and merges go to the client's object
// and forget what was read, so a reader sees them. Everything else is passed
// on as it is.
// Threading: any thread; the reads and the memory are under one lock.
// Not guaranteed: a change the client makes to its own object during the job
// is not seen once the value was read.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine {

class CachedPreferences final
    : public ComObject<CachedPreferences, DispatchImpl<ITranslationPreferences2>> {
 public:
  // Stands in front of `preferences` (its older or its newer interface);
  // raises HresultException(E_NOINTERFACE) when it answers neither.
  explicit CachedPreferences(IDispatch* preferences);

  HRESULT get_Preference(BSTR name, BSTR* value) override;
  HRESULT put_Preference(BSTR name, BSTR value) override;
  HRESULT ClearPreference(BSTR name) override;
  HRESULT ClearAllPreferences() override;
  HRESULT get_PreferenceTags(VARIANT* tags) override;
  HRESULT get_ChangeCount(UINT* count) override;
  HRESULT IncrementChangeCount() override;
  HRESULT Clone(IDispatch** copy) override;
  HRESULT MergeInPreferences(IDispatch* from) override;
  HRESULT Validate(IDispatch* error_interface) override;
  HRESULT ValidateDictionary(BSTR name, IDispatch* error_interface) override;
  HRESULT get_DictionarySuffixes(VARIANT* suffixes) override;
  HRESULT IsSystemDictionaryName(BSTR name, LONG* valid) override;
  HRESULT IsTechnicalDictionaryName(BSTR name, LONG* valid) override;
  HRESULT IsUserDictionaryName(BSTR name, LONG* valid) override;
  HRESULT IsTMADictionaryName(BSTR name, LONG* valid) override;
  HRESULT IsSEFDictionaryName(BSTR name, LONG* valid) override;
  HRESULT IsPreEditDictionaryName(BSTR name, LONG* valid) override;
  HRESULT IsPostEditDictionaryName(BSTR name, LONG* valid) override;

  // Counts the writes, clears and merges made through this object: what was
  // read of the style while the count stays the same still holds.
  unsigned Generation();

 private:
  // Which question about a dictionary name an answer is for.
  enum class Kind { kSystem, kTechnical, kUser, kTMA, kSEF, kPreEdit, kPostEdit };
  struct Answer {
    HRESULT hr;
    std::u16string value;
  };

  // Runs `call` on the older interface when the client's object answers it,
  // else on the newer one (as PreferencesAccessor does).
  template <typename Call>
  HRESULT Forward(Call&& call);
  // Runs a write and forgets every answer kept.
  template <typename Call>
  HRESULT ForwardWrite(Call&& call);
  // The kept answer to a kind question, asking the client's object once.
  template <typename Call>
  HRESULT AskKind(Kind kind, BSTR name, LONG* valid, Call&& call);

  ComPtr<ITranslationPreferences> old_;
  ComPtr<ITranslationPreferences2> new_;
  std::mutex mu_;
  // Counts the writes, so that an answer read while one ran is not kept.
  unsigned generation_ = 0;                                // guarded by mu_
  std::map<std::u16string, Answer> values_;                // guarded by mu_
  std::map<std::pair<Kind, std::u16string>, LONG> kinds_;  // guarded by mu_
};

// The style as a job reads it: a CachedPreferences in front of
// `preferences`, or `preferences` itself when it answers neither
// preferences interface (its readers then fail as they would).
ComPtr<IDispatch> CachedStyle(IDispatch* preferences);

}  // namespace pellam::engine
