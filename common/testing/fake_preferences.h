// A preferences object for tests: a map of named strings behind
// ITranslationPreferences2, with the dictionary-kind tests by suffix. Members
// a test does not need answer E_NOTIMPL. Counts its reads under a lock,
// since the jobs sharing one style read it at once; the values are set while
// no job runs.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine::testing {

class FakePreferences final
    : public ComObject<FakePreferences, DispatchImpl<ITranslationPreferences2>> {
 public:
  std::map<std::u16string, std::u16string> values;
  HRESULT fail_reads = S_OK;   // when failing, every get_Preference answers it
  HRESULT fail_writes = S_OK;  // when failing, every put_Preference answers it (counted)
  int puts = 0;
  // get_Preference calls by name and calls of the Is...DictionaryName
  // members; read once the jobs are done.
  std::map<std::u16string, int> reads;
  int kind_questions = 0;

  HRESULT get_Preference(BSTR name, BSTR* value) override {
    {
      const std::lock_guard lock(counting_);
      ++reads[std::u16string(BstrView(name))];
    }
    if (FAILED(fail_reads)) return fail_reads;
    auto found = values.find(std::u16string(BstrView(name)));
    if (found == values.end()) return E_INVALIDARG;
    *value = AllocBstr(found->second);
    return S_OK;
  }
  HRESULT put_Preference(BSTR name, BSTR value) override {
    ++puts;
    if (FAILED(fail_writes)) return fail_writes;
    values[std::u16string(BstrView(name))] = std::u16string(BstrView(value));
    return S_OK;
  }
  HRESULT ClearPreference(BSTR) override { return E_NOTIMPL; }
  HRESULT ClearAllPreferences() override { return E_NOTIMPL; }
  HRESULT get_PreferenceTags(VARIANT*) override { return E_NOTIMPL; }
  // Every put counts as a change.
  HRESULT get_ChangeCount(UINT* count) override {
    *count = static_cast<UINT>(puts);
    return S_OK;
  }
  HRESULT IncrementChangeCount() override { return E_NOTIMPL; }
  // A new object with the same values (failures are not copied).
  HRESULT Clone(IDispatch** copy) override {
    auto made = MakeComObject<FakePreferences>();
    made->values = values;
    *copy = made.Detach();
    return S_OK;
  }
  HRESULT MergeInPreferences(IDispatch*) override { return E_NOTIMPL; }
  HRESULT Validate(IDispatch*) override { return E_NOTIMPL; }
  HRESULT ValidateDictionary(BSTR, IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_DictionarySuffixes(VARIANT*) override { return E_NOTIMPL; }
  HRESULT IsSystemDictionaryName(BSTR name, LONG* valid) override {
    return EndsWith(name, u".sdjct", valid);
  }
  HRESULT IsTechnicalDictionaryName(BSTR name, LONG* valid) override {
    return EndsWith(name, u".tdjct", valid);
  }
  HRESULT IsUserDictionaryName(BSTR name, LONG* valid) override {
    return EndsWith(name, u".zdujct", valid);
  }
  HRESULT IsTMADictionaryName(BSTR name, LONG* valid) override {
    return EndsWith(name, u".zdmjct", valid);
  }
  HRESULT IsSEFDictionaryName(BSTR, LONG* valid) override { return Zero(valid); }
  HRESULT IsPreEditDictionaryName(BSTR, LONG* valid) override { return Zero(valid); }
  HRESULT IsPostEditDictionaryName(BSTR, LONG* valid) override { return Zero(valid); }

 private:
  HRESULT EndsWith(BSTR name, std::u16string_view suffix, LONG* valid) {
    {
      const std::lock_guard lock(counting_);
      ++kind_questions;
    }
    *valid = BstrView(name).ends_with(suffix) ? 1 : 0;
    return S_OK;
  }
  static HRESULT Zero(LONG* valid) {
    *valid = 0;
    return S_OK;
  }

  std::mutex counting_;
};

}  // namespace pellam::engine::testing
