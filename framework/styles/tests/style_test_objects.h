// Preferences objects for the style-store tests: a style whose values save
// and load as the style record (IPersistStream), with a switch that makes
// its Save fail, and a composite style over two of them with fixed pairs.
#pragma once

#include <map>
#include <string>

#include "common/style/style_record.h"
#include "interfaces/composite_engine.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/storage/storage.h"

namespace pellam::framework::testing {

// Holds preferences in one map: put_Preference edits it, Load replaces it whole and Save writes it
// out, so a test can set values through the interface and compare them with what comes back from a
// stream. Dictionary, clone, merge and change-count calls answer E_NOTIMPL, so code that depends
// on them sees a failure, not a made-up result.
class RecordPreferences final
    : public ComObject<RecordPreferences, DispatchImpl<ITranslationPreferences2>, IPersistStream> {
 public:
  PreferenceTable::Entries values;
  // Any failure code set here becomes Save's answer. A success code such as S_FALSE has no effect,
  // because Save tests it with FAILED.
  HRESULT fail_save = S_OK;
  // Goes up only after a read has finished; a read that throws leaves both this count and the old
  // values as they were.
  int loads = 0;

  // Gives an empty string for a missing name as well as for a stored empty value; look in values
  // to tell the two apart.
  std::u16string Value(std::u16string_view name) const {
    auto found = values.find(name);
    return found == values.end() ? std::u16string() : found->second;
  }

  // A missing name fails and leaves *value unwritten. On success the caller owns the new BSTR and
  // must free it.
  HRESULT get_Preference(BSTR name, BSTR* value) override {
    auto found = values.find(BstrView(name));
    if (found == values.end()) return E_INVALIDARG;
    *value = AllocBstr(found->second);
    return S_OK;
  }
  // Adds or overwrites. Both strings are copied, so the caller may free its BSTRs straight
  // afterwards.
  HRESULT put_Preference(BSTR name, BSTR value) override {
    values[std::u16string(BstrView(name))] = std::u16string(BstrView(value));
    return S_OK;
  }
  HRESULT ClearPreference(BSTR) override { return E_NOTIMPL; }
  HRESULT ClearAllPreferences() override { return E_NOTIMPL; }
  HRESULT get_PreferenceTags(VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_ChangeCount(UINT*) override { return E_NOTIMPL; }
  HRESULT IncrementChangeCount() override { return E_NOTIMPL; }
  HRESULT Clone(IDispatch**) override { return E_NOTIMPL; }
  HRESULT MergeInPreferences(IDispatch*) override { return E_NOTIMPL; }
  HRESULT Validate(IDispatch*) override { return E_NOTIMPL; }
  HRESULT ValidateDictionary(BSTR, IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_DictionarySuffixes(VARIANT*) override { return E_NOTIMPL; }
  HRESULT IsSystemDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsTechnicalDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsUserDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsTMADictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsSEFDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsPreEditDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsPostEditDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }

  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = CLSID{};
    return S_OK;
  }
  // S_FALSE means unchanged since the last save, and it is the answer even after put_Preference; a
  // caller that saves only dirty objects would pass this one by.
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream* stream) override {
    return GuardComCall({}, [&] {
      values = StyleRecord::Read(stream);
      ++loads;
      return S_OK;
    });
  }
  HRESULT Save(IStream* stream, BOOL) override {
    // Tested before the stream is touched, so a forced failure writes no bytes.
    if (FAILED(fail_save)) return fail_save;
    return GuardComCall({}, [&] {
      StyleRecord::Write(values, stream);
      return S_OK;
    });
  }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
};

// Owns one preferences object for each leg and hands them out through the COM getters. The two leg
// pairs are fixed at construction, while the composite pair is the same literal whatever they are.
class CompositePreferences final
    : public ComObject<CompositePreferences, DispatchImpl<ICompositeTranslationPreferences>> {
 public:
  CompositePreferences(std::u16string input_pair, std::u16string output_pair)
      : input_pair_(std::move(input_pair)), output_pair_(std::move(output_pair)) {}

  // Public and made with the object, so a test can fill one leg, or set fail_save on it, without
  // affecting the other.
  ComPtr<RecordPreferences> input = MakeComObject<RecordPreferences>();
  ComPtr<RecordPreferences> output = MakeComObject<RecordPreferences>();

  HRESULT get_InputEnginePrefsObject(IDispatch** prefs) override { return Give(input, prefs); }
  HRESULT get_OutputEnginePrefsObject(IDispatch** prefs) override { return Give(output, prefs); }
  HRESULT get_CompositeLanguagePair(BSTR* pair) override {
    *pair = AllocBstr(u"composite");
    return S_OK;
  }
  HRESULT get_InputEngineLanguagePair(BSTR* pair) override {
    *pair = AllocBstr(input_pair_);
    return S_OK;
  }
  HRESULT get_OutputEngineLanguagePair(BSTR* pair) override {
    *pair = AllocBstr(output_pair_);
    return S_OK;
  }

 private:
  // QueryInterface gives the caller its own reference to the same leg, not a copy, so changes made
  // through the returned pointer show up in input or output.
  static HRESULT Give(const ComPtr<RecordPreferences>& leg, IDispatch** prefs) {
    return leg->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(prefs));
  }
  std::u16string input_pair_;
  std::u16string output_pair_;
};

}  // namespace pellam::framework::testing
